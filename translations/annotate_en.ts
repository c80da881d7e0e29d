<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>pagora::CommentEditor</name>
    <message>
        <source>评论</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>写下你对这段文字的想法…</source>
        <translation>Write what you think of this passage…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Ctrl+Enter</source>
        <translation>Ctrl+Enter</translation>
    </message>
</context>
<context>
    <name>pagora::CustomTextSelectionControls</name>
    <message>
        <source>高亮</source>
        <translation>Highlight</translation>
    </message>
    <message>
        <source>下划线</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>删除线</source>
        <translation>Strikethrough</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>问AI</source>
        <translation>Ask AI</translation>
    </message>
</context>
<context>
    <name>pagora::DrawingOverlay</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>粗细</source>
        <translation>Width</translation>
    </message>
</context>
<context>
    <name>pagora::MarkerOverlayBuilder</name>
    <message>
        <source>删除注释</source>
        <translation>Delete annotation</translation>
    </message>
    <message>
        <source>添加评论</source>
        <translation>Add comment</translation>
    </message>
    <message>
        <source>编辑评论</source>
        <translation>Edit comment</translation>
    </message>
</context>
<context>
    <name>pagora::MarkerViewModel</name>
    <message>
        <source>原文件保留在：%1</source>
        <translation>The original file is kept at: %1</translation>
    </message>
    <message>
        <source>原文件已另存为：%1</source>
        <translation>The original file was saved as: %1</translation>
    </message>
    <message>
        <source>%1%2</source>
        <comment>two sentences of a notice, one after the other</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>较早的笔记副本中有 %1 条记录，比现在的笔记（%2 条）多，保存在：%3</source>
        <translation>An earlier copy of the notes holds %1 records, more than the notes now (%2), kept at: %3</translation>
    </message>
</context>
<context>
    <name>pagora::StrokeClipboard</name>
    <message numerus="yes">
        <source>%n 个笔画</source>
        <translation>
            <numerusform>%n stroke</numerusform>
            <numerusform>%n strokes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pagora::TextInputOverlay</name>
    <message>
        <source>输入文字...</source>
        <translation>Type text...</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
