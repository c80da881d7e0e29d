<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>pagora::AiChatView</name>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>回答在中途断开了，上面是已经收到的部分。</source>
        <translation>The answer was cut off; what arrived is shown above.</translation>
    </message>
    <message>
        <source>还没有设置对话服务。请在服务设置中填写对话服务的地址（以及所需的密钥和模型），然后再提问。</source>
        <translation>No chat service is set up yet. Enter the chat service&apos;s address (and the key and model it needs) in the service settings, then ask again.</translation>
    </message>
    <message>
        <source>AI 助手</source>
        <translation>AI assistant</translation>
    </message>
    <message>
        <source>服务设置</source>
        <translation>Service settings</translation>
    </message>
    <message>
        <source>新对话</source>
        <translation>New conversation</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>AI正在思考中...</source>
        <translation>AI is thinking…</translation>
    </message>
    <message>
        <source>设置对话服务</source>
        <translation>Set up chat service</translation>
    </message>
    <message>
        <source>您好！我是AI助手，有什么可以帮您的吗？</source>
        <translation>Hello! I&apos;m the AI assistant. How can I help you?</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>AI助手</source>
        <translation>AI assistant</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>抱歉，发生错误：%1</source>
        <translation>Sorry, something went wrong: %1</translation>
    </message>
    <message>
        <source>输入消息</source>
        <translation>Type a message</translation>
    </message>
    <message>
        <source>历史对话</source>
        <translation>Conversations</translation>
    </message>
    <message>
        <source>整本书</source>
        <translation>Whole book</translation>
    </message>
    <message>
        <source>当前页</source>
        <translation>Current page</translation>
    </message>
    <message>
        <source>所选文本</source>
        <translation>Selected text</translation>
    </message>
    <message>
        <source>页码范围</source>
        <translation>Page range</translation>
    </message>
    <message>
        <source>例如 1-5, 9</source>
        <translation>e.g. 1-5, 9</translation>
    </message>
    <message>
        <source>正在处理PDF文档…</source>
        <translation>Processing the PDF document…</translation>
    </message>
    <message>
        <source>已处理 %1 / %2 页</source>
        <translation>%1 / %2 pages processed</translation>
    </message>
    <message>
        <source>无法为这本书建立索引：%1</source>
        <translation>Cannot index this book: %1</translation>
    </message>
    <message>
        <source>第 %1 页无法读取，已跳过</source>
        <translation>Page %1 cannot be read and was skipped</translation>
    </message>
    <message>
        <source>还不知道当前是第几页。</source>
        <translation>The current page is not known yet.</translation>
    </message>
    <message>
        <source>没有选中的文本。请先在页面上选择文字，或换一个提问范围。</source>
        <translation>No text is selected. Select text on the page first, or choose another scope.</translation>
    </message>
    <message>
        <source>请填写页码范围，例如 1-5, 9。</source>
        <translation>Enter a page range, e.g. 1-5, 9.</translation>
    </message>
    <message>
        <source>还没有保存的对话</source>
        <translation>No saved conversations yet</translation>
    </message>
    <message>
        <source>删除当前对话</source>
        <translation>Delete this conversation</translation>
    </message>
    <message>
        <source>删除对话</source>
        <translation>Delete conversation</translation>
    </message>
    <message>
        <source>删除这段对话？删除后无法恢复。</source>
        <translation>Delete this conversation? It cannot be restored.</translation>
    </message>
    <message>
        <source>提问时，您的问题和书中与之相关的段落会发送到 %1 。</source>
        <translation>When you ask, your question and the passages of the book related to it are sent to %1 .</translation>
    </message>
    <message>
        <source>正在计算检索向量：%1 / %2 段</source>
        <translation>Computing search vectors: %1 / %2 passages</translation>
    </message>
    <message>
        <source>无法计算检索向量，只按关键词检索：%1</source>
        <translation>Cannot compute search vectors; searching by words only: %1</translation>
    </message>
    <message>
        <source>提问时，您的问题和书中与之相关的段落会发送到 %1 。已开启嵌入向量：书中所有段落的文字也会发送到该服务一次，用于计算检索向量。</source>
        <translation>When you ask, your question and the passages of the book related to it are sent to %1 . Embeddings are on: the text of every passage of the book is also sent to that service once, to compute search vectors.</translation>
    </message>
    <message>
        <source>这本书还在建立索引：这个回答只依据已处理的 %1 / %2 页。</source>
        <translation>The book is still being indexed: this answer draws only on the %1 of %2 pages done.</translation>
    </message>
    <message>
        <source>这本书刚开始建立索引：这个回答只依据已处理的页。</source>
        <translation>Indexing of this book has just begun: this answer draws only on the pages done so far.</translation>
    </message>
</context>
<context>
    <name>pagora::AnnotationListPanel</name>
    <message>
        <source>第 %1 页 · %2 条</source>
        <translation>Page %1 · %2</translation>
    </message>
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
        <source>画笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>形状</source>
        <translation>Shape</translation>
    </message>
    <message>
        <source>文本框</source>
        <translation>Text box</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>导出笔记为 Markdown…</source>
        <translation>Export notes as Markdown…</translation>
    </message>
    <message>
        <source>导入此 PDF 中的注释</source>
        <translation>Import the annotations in this PDF</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>搜索注释的文字和评论</source>
        <translation>Search the annotations&apos; text and comments</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>全部类型</source>
        <translation>All kinds</translation>
    </message>
    <message>
        <source>这本书还没有注释。选中文字后高亮、划线，或用画笔和形状标注，它们都会列在这里。</source>
        <translation>This book has no annotations yet. Highlight or underline selected text, or draw with the pen and shapes: every annotation is listed here.</translation>
    </message>
    <message>
        <source>没有符合条件的注释。</source>
        <translation>No annotation matches.</translation>
    </message>
    <message>
        <source>全部颜色</source>
        <translation>All colours</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>添加评论</source>
        <translation>Add comment</translation>
    </message>
    <message>
        <source>编辑评论</source>
        <translation>Edit comment</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>%1（笔记）.md</source>
        <translation>%1 (notes).md</translation>
    </message>
    <message>
        <source>导出笔记为 Markdown</source>
        <translation>Export notes as Markdown</translation>
    </message>
    <message>
        <source>Markdown 文件 (*.md)</source>
        <translation>Markdown files (*.md)</translation>
    </message>
    <message>
        <source>笔记已导出到 %1</source>
        <translation>Notes exported to %1</translation>
    </message>
    <message>
        <source>马克笔</source>
        <translation>Marker pen</translation>
    </message>
</context>
<context>
    <name>pagora::BookPrinter</name>
    <message>
        <source>无法启动打印服务（%1）</source>
        <translation>Cannot start the print service (%1)</translation>
    </message>
    <message>
        <source>打印机没有接受这份文档</source>
        <translation>The printer did not accept the document</translation>
    </message>
    <message>
        <source>打印机没有接受这份文档：%1</source>
        <translation>The printer did not accept the document: %1</translation>
    </message>
    <message>
        <source>无法开始打印</source>
        <translation>Cannot start printing</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Cannot create a temporary file</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>注释</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>打印注释（高亮、划线、笔迹、形状和文本框）</source>
        <translation>Print the annotations (highlights, underlines, ink, shapes and text boxes)</translation>
    </message>
    <message>
        <source>正在准备打印…</source>
        <translation>Preparing to print…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在打印…</source>
        <translation>Printing…</translation>
    </message>
    <message>
        <source>打印失败</source>
        <translation>Printing failed</translation>
    </message>
    <message>
        <source>已发送到打印机 %1</source>
        <translation>Sent to the printer %1</translation>
    </message>
    <message>
        <source>已打印到 %1</source>
        <translation>Printed to %1</translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>Could not write %1</translation>
    </message>
</context>
<context>
    <name>pagora::BookmarkPanel</name>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>书签</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>还没有书签。按 Ctrl+D 或上面的按钮为当前页添加书签。</source>
        <translation>No bookmarks yet. Press Ctrl+D or the button above to bookmark the current page.</translation>
    </message>
    <message>
        <source>为当前页添加书签 (Ctrl+D)</source>
        <translation>Bookmark the current page (Ctrl+D)</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>pagora::BubbleText</name>
    <message>
        <source>复制代码</source>
        <translation>Copy code</translation>
    </message>
</context>
<context>
    <name>pagora::ClipboardPage</name>
    <message>
        <source>剪切板为空</source>
        <translation>The clipboard is empty</translation>
    </message>
</context>
<context>
    <name>pagora::HomePage</name>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>服务设置</source>
        <translation>Service settings</translation>
    </message>
    <message>
        <source>返回翻译</source>
        <translation>Back to translation</translation>
    </message>
    <message>
        <source>剪贴板历史</source>
        <translation>Clipboard history</translation>
    </message>
</context>
<context>
    <name>pagora::LeftFoldedSidebar</name>
    <message>
        <source>阅读模式：连续</source>
        <translation>Reading mode: continuous</translation>
    </message>
    <message>
        <source>阅读模式：双页</source>
        <translation>Reading mode: two pages</translation>
    </message>
    <message>
        <source>阅读模式：单页</source>
        <translation>Reading mode: single page</translation>
    </message>
    <message>
        <source>页面颜色：正常</source>
        <translation>Page colour: normal</translation>
    </message>
    <message>
        <source>页面颜色：夜间</source>
        <translation>Page colour: night</translation>
    </message>
    <message>
        <source>页面颜色：护眼</source>
        <translation>Page colour: sepia</translation>
    </message>
    <message>
        <source>跳转到页</source>
        <translation>Go to page</translation>
    </message>
    <message>
        <source>适合宽度</source>
        <translation>Fit width</translation>
    </message>
    <message>
        <source>适合页面</source>
        <translation>Fit page</translation>
    </message>
    <message>
        <source>顺时针旋转</source>
        <translation>Rotate clockwise</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>缩略图</source>
        <translation>Thumbnails</translation>
    </message>
    <message>
        <source>书签</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>注释列表</source>
        <translation>Annotation list</translation>
    </message>
</context>
<context>
    <name>pagora::MarkdownRender</name>
    <message>
        <source>无法加载图片: %1</source>
        <translation>Could not load image: %1</translation>
    </message>
    <message>
        <source>图片不存在: %1</source>
        <translation>Image not found: %1</translation>
    </message>
    <message>
        <source>图片加载失败</source>
        <translation>Image could not be loaded</translation>
    </message>
</context>
<context>
    <name>pagora::MarkdownViewer</name>
    <message>
        <source>加载Markdown文件时出错</source>
        <translation>Error loading the Markdown file</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>滚动到顶部</source>
        <translation>Scroll to top</translation>
    </message>
    <message>
        <source>滚动到底部</source>
        <translation>Scroll to bottom</translation>
    </message>
    <message>
        <source>无法加载文件: %1
错误: %2</source>
        <translation>Could not load file: %1
Error: %2</translation>
    </message>
    <message>
        <source>文件不存在: %1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>不支持的文件类型: .%1</source>
        <translation>Unsupported file type: .%1</translation>
    </message>
    <message>
        <source>无法打开URL: %1</source>
        <translation>Could not open URL: %1</translation>
    </message>
    <message>
        <source>打开外部链接</source>
        <translation>Open external link</translation>
    </message>
    <message>
        <source>是否在浏览器中打开链接?
%1</source>
        <translation>Open this link in your browser?
%1</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>pagora::PrintPreview</name>
    <message>
        <source>打印预览</source>
        <translation>Print preview</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 页，%1</source>
        <translation>
            <numerusform>%n page, %1</numerusform>
            <numerusform>%n pages, %1</numerusform>
        </translation>
    </message>
    <message>
        <source>将发送到打印机“%1”</source>
        <translation>Will be sent to the printer “%1”</translation>
    </message>
    <message>
        <source>将打印到“%1”</source>
        <translation>Will be printed to “%1”</translation>
    </message>
</context>
<context>
    <name>pagora::ReaderScreeninner</name>
    <message>
        <source>导出带注释的 PDF</source>
        <translation>Export annotated PDF</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>注释尚未读取完毕，请稍后再试</source>
        <translation>The annotations are still loading; try again in a moment</translation>
    </message>
    <message>
        <source>正在导出带注释的 PDF…</source>
        <translation>Exporting annotated PDF…</translation>
    </message>
    <message>
        <source>已导出：%1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>已添加书签：%1</source>
        <translation>Bookmark added: %1</translation>
    </message>
    <message numerus="yes">
        <source>这个 PDF 带有 %n 条其他程序做的注释。导入后可以像自己的注释一样编辑、查找和导出。</source>
        <translation>
            <numerusform>This PDF carries %n annotation made by another program. Imported, it can be edited, found and exported like your own.</numerusform>
            <numerusform>This PDF carries %n annotations made by other programs. Imported, they can be edited, found and exported like your own.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>导入此 PDF 中的 %n 条注释</source>
        <translation>
            <numerusform>Import the %n annotation in this PDF</numerusform>
            <numerusform>Import the %n annotations in this PDF</numerusform>
        </translation>
    </message>
    <message>
        <source>不导入</source>
        <translation>Don&apos;t import</translation>
    </message>
    <message>
        <source>此 PDF 中的注释已经导入</source>
        <translation>This PDF&apos;s annotations are already imported</translation>
    </message>
    <message>
        <source>此 PDF 中没有可导入的注释</source>
        <translation>This PDF has no annotations to import</translation>
    </message>
    <message numerus="yes">
        <source>已导入 %n 条注释</source>
        <translation>
            <numerusform>Imported %n annotation</numerusform>
            <numerusform>Imported %n annotations</numerusform>
        </translation>
    </message>
    <message>
        <source>保留现在的笔记</source>
        <translation>Keep the notes as they are</translation>
    </message>
    <message>
        <source>保留恢复的内容</source>
        <translation>Keep what was recovered</translation>
    </message>
    <message>
        <source>不再提示这个副本，副本仍然保留</source>
        <translation>Stop offering this copy; the copy stays where it is</translation>
    </message>
    <message>
        <source>把读出的记录写成笔记文件，损坏的原文件仍然保留</source>
        <translation>Write the records that were read as the notes file; the damaged original stays kept</translation>
    </message>
    <message>
        <source>取回副本</source>
        <translation>Take the copy back</translation>
    </message>
    <message>
        <source>恢复原文件</source>
        <translation>Restore the original file</translation>
    </message>
    <message>
        <source>用副本作为笔记文件，现在的笔记另存一份</source>
        <translation>Make the copy the notes file; the notes as they are now are kept in a copy</translation>
    </message>
    <message>
        <source>把另存的原文件放回原处重新读取（例如手工修好之后），其间的修改另存一份</source>
        <translation>Put the kept original back and read it again (after repairing it by hand, say); changes made since are kept in a copy</translation>
    </message>
</context>
<context>
    <name>pagora::ResultCard</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>翻译失败</source>
        <translation>Translation failed</translation>
    </message>
</context>
<context>
    <name>pagora::SearchPanel</name>
    <message>
        <source>搜索 PDF 内容</source>
        <translation>Search the PDF</translation>
    </message>
</context>
<context>
    <name>pagora::ServiceSettingsDialog</name>
    <message>
        <source>服务地址第 %1 行无效：应为“服务=http(s)://地址”</source>
        <translation>Service address line %1 is not valid: it should read “service=http(s)://address”</translation>
    </message>
    <message>
        <source>服务地址</source>
        <translation>Service address</translation>
    </message>
    <message>
        <source>API 密钥</source>
        <translation>API key</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>百度 AppID</source>
        <translation>Baidu App ID</translation>
    </message>
    <message>
        <source>百度 密钥</source>
        <translation>Baidu key</translation>
    </message>
    <message>
        <source>彩云 Token</source>
        <translation>Caiyun token</translation>
    </message>
    <message>
        <source>小牛 API Key</source>
        <translation>NiuTrans API key</translation>
    </message>
    <message>
        <source>火山 AccessKeyID</source>
        <translation>Volcengine AccessKeyID</translation>
    </message>
    <message>
        <source>火山 SecretAccessKey</source>
        <translation>Volcengine SecretAccessKey</translation>
    </message>
    <message>
        <source>有道 应用 ID</source>
        <translation>Youdao app ID</translation>
    </message>
    <message>
        <source>有道 应用密钥</source>
        <translation>Youdao app key</translation>
    </message>
    <message>
        <source>代理地址</source>
        <translation>Proxy address</translation>
    </message>
    <message>
        <source>服务设置</source>
        <translation>Service settings</translation>
    </message>
    <message>
        <source>AI 对话</source>
        <translation>AI chat</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>启用的翻译服务</source>
        <translation>Enabled translation services</translation>
    </message>
    <message>
        <source>第一个结果卡片</source>
        <translation>First result card</translation>
    </message>
    <message>
        <source>暂不支持此服务</source>
        <translation>This service is not supported yet</translation>
    </message>
    <message>
        <source>可选语言</source>
        <translation>Available languages</translation>
    </message>
    <message>
        <source>自动复制</source>
        <translation>Automatic copy</translation>
    </message>
    <message>
        <source>翻译完成后自动复制结果</source>
        <translation>Copy the result when a translation finishes</translation>
    </message>
    <message>
        <source>复制的服务</source>
        <translation>Service to copy</translation>
    </message>
    <message>
        <source>服务凭据</source>
        <translation>Service credentials</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>使用代理</source>
        <translation>Use a proxy</translation>
    </message>
    <message>
        <source>每行一个，例如：
bing=https://example.org</source>
        <translation>One per line, for example:
bing=https://example.org</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>AI 对话的服务地址应以 http:// 或 https:// 开头</source>
        <translation>The AI chat service address must start with http:// or https://</translation>
    </message>
    <message>
        <source>至少启用一个翻译服务</source>
        <translation>Enable at least one translation service</translation>
    </message>
    <message>
        <source>至少选择一种语言</source>
        <translation>Choose at least one language</translation>
    </message>
    <message>
        <source>部分凭据未能保存</source>
        <translation>Some credentials could not be saved</translation>
    </message>
    <message>
        <source>上下文预算（tokens）</source>
        <translation>Context budget (tokens)</translation>
    </message>
    <message>
        <source>嵌入模型</source>
        <translation>Embedding model</translation>
    </message>
    <message>
        <source>用嵌入向量改进检索（全书文字会发给服务一次）</source>
        <translation>Improve search with embeddings (the whole book&apos;s text is sent to the service once)</translation>
    </message>
    <message>
        <source>对话服务需提供 /embeddings 接口</source>
        <translation>The chat service must offer /embeddings</translation>
    </message>
</context>
<context>
    <name>pagora::SplitPdfViewer</name>
    <message>
        <source>关闭分屏</source>
        <translation>Close split view</translation>
    </message>
    <message>
        <source>更换文档</source>
        <translation>Change document</translation>
    </message>
    <message>
        <source>选择第二个文档</source>
        <translation>Choose a second document</translation>
    </message>
    <message>
        <source>选择文档</source>
        <translation>Choose document</translation>
    </message>
    <message>
        <source>请选择要在此区域显示的文档</source>
        <translation>Choose a document to show here</translation>
    </message>
    <message>
        <source>支持的格式: PDF, Markdown</source>
        <translation>Supported formats: PDF, Markdown</translation>
    </message>
    <message>
        <source>不支持的文件类型: %1</source>
        <translation>Unsupported file type: %1</translation>
    </message>
    <message>
        <source>选择其他文档</source>
        <translation>Choose another document</translation>
    </message>
</context>
<context>
    <name>pagora::StepSlider</name>
    <message>
        <source>线条粗细: %1</source>
        <translation>Line width: %1</translation>
    </message>
</context>
<context>
    <name>pagora::TextSearchView</name>
    <message>
        <source>未找到匹配项</source>
        <translation>No matches</translation>
    </message>
    <message>
        <source>第 %1 / %2 个</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 found</translation>
    </message>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
</context>
<context>
    <name>pagora::ThumbnailView</name>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
</context>
<context>
    <name>pagora::TopBar</name>
    <message>
        <source>分屏</source>
        <translation>Split view</translation>
    </message>
    <message>
        <source>双页</source>
        <translation>Two pages</translation>
    </message>
    <message>
        <source>阅读</source>
        <translation>Read</translation>
    </message>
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
        <source>笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>马克笔</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>形状</source>
        <translation>Shapes</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Eraser</translation>
    </message>
    <message>
        <source>套索</source>
        <translation>Lasso</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>导出带注释的 PDF</source>
        <translation>Export annotated PDF</translation>
    </message>
    <message>
        <source>Solid</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>Dashed</source>
        <translation>Dashed</translation>
    </message>
    <message>
        <source>Dotted</source>
        <translation>Dotted</translation>
    </message>
    <message>
        <source>Wavy</source>
        <translation>Wavy</translation>
    </message>
    <message>
        <source>笔画粗细: </source>
        <translation>Stroke width: </translation>
    </message>
    <message>
        <source>马克笔粗细: </source>
        <translation>Marker width: </translation>
    </message>
    <message>
        <source>透明度: %1%</source>
        <translation>Opacity: %1%</translation>
    </message>
    <message>
        <source>边框粗细: </source>
        <translation>Border width: </translation>
    </message>
    <message>
        <source>填充透明度: %1%</source>
        <translation>Fill opacity: %1%</translation>
    </message>
    <message>
        <source>边框颜色:</source>
        <translation>Border colour:</translation>
    </message>
    <message>
        <source>填充颜色:</source>
        <translation>Fill colour:</translation>
    </message>
    <message>
        <source>字号: %1</source>
        <translation>Font size: %1</translation>
    </message>
    <message>
        <source>橡皮大小: </source>
        <translation>Eraser size: </translation>
    </message>
    <message>
        <source>整笔擦除</source>
        <translation>Erase whole strokes</translation>
    </message>
    <message>
        <source>局部擦除</source>
        <translation>Erase partially</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>PDF 合并</source>
        <translation>Merge PDF</translation>
    </message>
    <message>
        <source>PDF 分割</source>
        <translation>Split PDF</translation>
    </message>
    <message>
        <source>页面编辑</source>
        <translation>Edit pages</translation>
    </message>
    <message>
        <source>PDF 压缩</source>
        <translation>Compress PDF</translation>
    </message>
    <message>
        <source>PDF 加密</source>
        <translation>Encrypt PDF</translation>
    </message>
    <message>
        <source>PDF 解密</source>
        <translation>Decrypt PDF</translation>
    </message>
    <message>
        <source>PDF 水印</source>
        <translation>Watermark PDF</translation>
    </message>
    <message>
        <source>PDF 转换</source>
        <translation>Convert PDF</translation>
    </message>
    <message>
        <source>PDF OCR</source>
        <translation>PDF OCR</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>pagora::TranslationPage</name>
    <message>
        <source>请输入或粘贴需要翻译的文本...</source>
        <translation>Type or paste the text to translate…</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>交换语言</source>
        <translation>Swap languages</translation>
    </message>
</context>
</TS>
