<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>pagora::AnnotatedExport</name>
    <message>
        <source>（注释）</source>
        <extracomment>Added to a book&apos;s file name to name its copy with the annotations.</extracomment>
        <translation> (annotated)</translation>
    </message>
    <message>
        <source>无法读取笔记文件（%1）</source>
        <translation>Cannot read the notes file (%1)</translation>
    </message>
</context>
<context>
    <name>pagora::BookCard</name>
    <message>
        <source>%1（文件不存在）</source>
        <translation>%1 (file not found)</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>查找文件…</source>
        <translation>Find file…</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>在文件管理器中显示</source>
        <translation>Show in file manager</translation>
    </message>
    <message>
        <source>从书架移除…</source>
        <translation>Remove from shelf…</translation>
    </message>
    <message>
        <source>找不到《%1》的文件：
%2

它可能已被移动、改名或删除。</source>
        <translation>Cannot find the file of &quot;%1&quot;:
%2

It may have been moved, renamed or deleted.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>查找《%1》</source>
        <translation>Find &quot;%1&quot;</translation>
    </message>
    <message>
        <source>这个文件已在书架上</source>
        <translation>This file is already on the shelf</translation>
    </message>
    <message>
        <source>从书架移除</source>
        <translation>Remove from shelf</translation>
    </message>
    <message>
        <source>从书架移除《%1》？</source>
        <translation>Remove &quot;%1&quot; from the shelf?</translation>
    </message>
    <message>
        <source>文件本身不会被删除。这本书的注释仍保存在 %1，再次添加这本书时会回来。</source>
        <translation>The file itself is not deleted. The book&apos;s annotations stay in %1 and come back when you add the book again.</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>pagora::BookImport</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>添加失败</source>
        <translation>Could not add</translation>
    </message>
    <message>
        <source>《%1》已经存在于书架中。</source>
        <translation>&quot;%1&quot; is already on the shelf.</translation>
    </message>
    <message>
        <source>不支持的文件格式</source>
        <translation>Unsupported file format</translation>
    </message>
    <message>
        <source>只支持 PDF 文件格式。</source>
        <translation>Only PDF files are supported.</translation>
    </message>
</context>
<context>
    <name>pagora::BookshelfWidget</name>
    <message>
        <source>书架为空，点击右上角的「添加」添加书籍</source>
        <translation>The shelf is empty. Click &quot;Add&quot; at the top right to add a book</translation>
    </message>
    <message>
        <source>或将 PDF 文件拖放到这里</source>
        <translation>or drop a PDF file here</translation>
    </message>
</context>
<context>
    <name>pagora::DashboardScreen</name>
    <message>
        <source>PDF 工具</source>
        <translation>PDF tools</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>我的文件</source>
        <translation>My files</translation>
    </message>
    <message>
        <source>同步</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>排序方式</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>添加书籍</source>
        <translation>Add book</translation>
    </message>
</context>
<context>
    <name>pagora::FileItem</name>
    <message>
        <source>拖动以调整顺序</source>
        <translation>Drag to reorder</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message numerus="yes">
        <source>%1 MB • %n 页</source>
        <translation>
            <numerusform>%1 MB • %n page</numerusform>
            <numerusform>%1 MB • %n pages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pagora::Launcher</name>
    <message>
        <source>无法打开文件</source>
        <translation>Cannot open file</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打开 PDF</source>
        <translation>Open PDF</translation>
    </message>
</context>
<context>
    <name>pagora::NewTabbedViewController</name>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
</context>
<context>
    <name>pagora::PDFExtractScreen</name>
    <message>
        <source>PDF 页面提取</source>
        <translation>Extract PDF pages</translation>
    </message>
    <message>
        <source>页面预览</source>
        <translation>Page preview</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>页面范围</source>
        <translation>Page range</translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>开始提取</source>
        <translation>Extract</translation>
    </message>
    <message>
        <source>请输入页面范围，如 1,3,5-7</source>
        <translation>Enter a page range, e.g. 1,3,5-7</translation>
    </message>
    <message>
        <source>支持单个页码、多个页码和页码范围，用逗号分隔</source>
        <translation>Single pages, several pages and page ranges, separated by commas</translation>
    </message>
    <message>
        <source>请选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>选择保存位置</source>
        <translation>Choose where to save</translation>
    </message>
</context>
<context>
    <name>pagora::PDFMergeScreen</name>
    <message>
        <source>PDF 文件合并</source>
        <translation>Merge PDF files</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>Add files</translation>
    </message>
    <message>
        <source>合并设置</source>
        <translation>Merge settings</translation>
    </message>
    <message>
        <source>文件信息</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>总文件数</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>总页数</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>总大小</source>
        <translation>Total size</translation>
    </message>
    <message>
        <source>预计合并后大小</source>
        <translation>Estimated merged size</translation>
    </message>
    <message>
        <source>开始合并</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>选择保存位置</source>
        <translation>Choose where to save</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 页</source>
        <translation>
            <numerusform>%n page</numerusform>
            <numerusform>%n pages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pagora::PDFToolForms</name>
    <message>
        <source>输出文件名</source>
        <translation>Output file name</translation>
    </message>
    <message>
        <source>请输入输出文件名</source>
        <translation>Enter the output file name</translation>
    </message>
    <message>
        <source>保存位置</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>pagora::PDFToolsScreen</name>
    <message>
        <source>所有工具</source>
        <translation>All tools</translation>
    </message>
    <message>
        <source>转换工具</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>编辑工具</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>安全工具</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>常用工具</source>
        <translation>Popular tools</translation>
    </message>
    <message>
        <source>PDF 转换</source>
        <translation>Convert PDF</translation>
    </message>
    <message>
        <source>将 PDF 文件转换为其他格式，或将其他格式转换为 PDF</source>
        <translation>Convert PDF files to other formats, or other formats to PDF</translation>
    </message>
    <message>
        <source>支持多种格式</source>
        <translation>Many formats</translation>
    </message>
    <message>
        <source>PDF 合并</source>
        <translation>Merge PDF</translation>
    </message>
    <message>
        <source>将多个 PDF 文件合并为一个文档，可调整顺序</source>
        <translation>Combine several PDF files into one document, in the order you choose</translation>
    </message>
    <message>
        <source>支持拖放排序</source>
        <translation>Drag to reorder</translation>
    </message>
    <message>
        <source>PDF 分割</source>
        <translation>Split PDF</translation>
    </message>
    <message>
        <source>将 PDF 文件分割为多个独立文档，可按页码或范围</source>
        <translation>Split a PDF file into separate documents, by page or by range</translation>
    </message>
    <message>
        <source>支持多种分割方式</source>
        <translation>Several ways to split</translation>
    </message>
    <message>
        <source>PDF 转 Word</source>
        <translation>PDF to Word</translation>
    </message>
    <message>
        <source>将 PDF 文件转换为可编辑的 Word 文档</source>
        <translation>Turn PDF files into editable Word documents</translation>
    </message>
    <message>
        <source>保留原始格式</source>
        <translation>Keeps the original formatting</translation>
    </message>
    <message>
        <source>PDF 转 Excel</source>
        <translation>PDF to Excel</translation>
    </message>
    <message>
        <source>将 PDF 表格转换为可编辑的 Excel 电子表格</source>
        <translation>Turn PDF tables into editable Excel spreadsheets</translation>
    </message>
    <message>
        <source>自动识别表格</source>
        <translation>Finds tables automatically</translation>
    </message>
    <message>
        <source>PDF 转 PPT</source>
        <translation>PDF to PPT</translation>
    </message>
    <message>
        <source>将 PDF 文件转换为可编辑的 PowerPoint 演示文稿</source>
        <translation>Turn PDF files into editable PowerPoint presentations</translation>
    </message>
    <message>
        <source>保留幻灯片布局</source>
        <translation>Keeps the slide layout</translation>
    </message>
    <message>
        <source>PDF 压缩</source>
        <translation>Compress PDF</translation>
    </message>
    <message>
        <source>减小 PDF 文件大小，保持适当的质量</source>
        <translation>Make PDF files smaller while keeping good quality</translation>
    </message>
    <message>
        <source>多级压缩选项</source>
        <translation>Several compression levels</translation>
    </message>
    <message>
        <source>页面编辑</source>
        <translation>Edit pages</translation>
    </message>
    <message>
        <source>旋转、删除或重新排序 PDF 文件中的页面</source>
        <translation>Rotate, delete or reorder the pages of a PDF file</translation>
    </message>
    <message>
        <source>批量处理页面</source>
        <translation>Many pages at once</translation>
    </message>
    <message>
        <source>PDF OCR</source>
        <translation>PDF OCR</translation>
    </message>
    <message>
        <source>识别扫描文档中的文本，使其可搜索和编辑</source>
        <translation>Recognize the text in scanned documents to make it searchable and editable</translation>
    </message>
    <message>
        <source>支持多种语言</source>
        <translation>Many languages</translation>
    </message>
    <message>
        <source>PDF 加密</source>
        <translation>Encrypt PDF</translation>
    </message>
    <message>
        <source>使用密码保护 PDF 文件，限制查看或编辑</source>
        <translation>Protect PDF files with a password to limit viewing or editing</translation>
    </message>
    <message>
        <source>高级加密选项</source>
        <translation>Advanced encryption options</translation>
    </message>
    <message>
        <source>PDF 解密</source>
        <translation>Decrypt PDF</translation>
    </message>
    <message>
        <source>移除 PDF 文件的密码保护和使用限制</source>
        <translation>Remove the password and usage restrictions of PDF files</translation>
    </message>
    <message>
        <source>需要授权密码</source>
        <translation>Needs the owner password</translation>
    </message>
    <message>
        <source>PDF 水印</source>
        <translation>Watermark PDF</translation>
    </message>
    <message>
        <source>为 PDF 文件添加文本或图像水印，保护文档版权</source>
        <translation>Add a text or image watermark to PDF files to protect your copyright</translation>
    </message>
    <message>
        <source>自定义水印样式</source>
        <translation>Custom watermark styles</translation>
    </message>
    <message>
        <source>PDF 工具</source>
        <translation>PDF tools</translation>
    </message>
    <message>
        <source>管理您的 PDF 文件，轻松高效</source>
        <translation>Manage your PDF files, quickly and easily</translation>
    </message>
</context>
<context>
    <name>pagora::PagePreviewCard</name>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
</context>
<context>
    <name>pagora::Shortcuts</name>
    <message>
        <source>文件操作</source>
        <translation>File</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>关闭标签页</source>
        <translation>Close tab</translation>
    </message>
    <message>
        <source>导出带注释的 PDF</source>
        <translation>Export annotated PDF</translation>
    </message>
    <message>
        <source>导航操作</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>跳转到页</source>
        <translation>Go to page</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>下一个标签页</source>
        <translation>Next tab</translation>
    </message>
    <message>
        <source>上一个标签页</source>
        <translation>Previous tab</translation>
    </message>
    <message>
        <source>视图操作</source>
        <translation>View</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>实际大小</source>
        <translation>Actual size</translation>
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
        <source>逆时针旋转</source>
        <translation>Rotate counterclockwise</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>下一个匹配</source>
        <translation>Next match</translation>
    </message>
    <message>
        <source>上一个匹配</source>
        <translation>Previous match</translation>
    </message>
    <message>
        <source>分屏</source>
        <translation>Split view</translation>
    </message>
    <message>
        <source>切换页面颜色</source>
        <translation>Switch page color</translation>
    </message>
    <message>
        <source>全屏模式</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>批注操作</source>
        <translation>Annotation</translation>
    </message>
    <message>
        <source>高亮文本</source>
        <translation>Highlight text</translation>
    </message>
    <message>
        <source>抓手</source>
        <translation>Hand</translation>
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
        <translation>Shape</translation>
    </message>
    <message>
        <source>文本框</source>
        <translation>Text box</translation>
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
</context>
<context>
    <name>pagora::TabCloseButton</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>pagora::UpdateNotice</name>
    <message>
        <source>Pagora %1 已发布</source>
        <translation>Pagora %1 is available</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
