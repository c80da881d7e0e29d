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
    <message>
        <source>这本书没有注释。</source>
        <translation>This book has no annotations.</translation>
    </message>
</context>
<context>
    <name>pagora::AnnotationImport</name>
    <message>
        <source>无法写入笔记文件 %1</source>
        <translation>Cannot write the notes file %1</translation>
    </message>
</context>
<context>
    <name>pagora::AskCommand</name>
    <message>
        <source>用设置中的对话服务回答关于这本书的问题：先找到书中相关的段落，再把问题和段落发给服务。
回答逐步输出，最后列出引用的页码。
  --scope pages:RANGES  只在这些页中查找，例如 pages:1-20,35
</source>
        <translation>Answers a question about the book with the chat service of the settings: the book&apos;s relevant passages are found first, then the question and the passages are sent to the service.
The answer is printed as it comes, then the pages it cites.
  --scope pages:RANGES  search only these pages, e.g. pages:1-20,35
</translation>
    </message>
    <message>
        <source>--scope 后面缺少范围</source>
        <translation>--scope needs a scope after it</translation>
    </message>
    <message>
        <source>--scope 只接受 book 或 pages:页码范围</source>
        <translation>--scope takes book or pages:RANGES</translation>
    </message>
    <message>
        <source>不认识的选项：%1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>需要一本书和一个问题</source>
        <translation>A book and a question are needed</translation>
    </message>
    <message>
        <source>还没有设置对话服务：请在 Pagora 的服务设置中填写对话服务的地址。</source>
        <translation>No chat service is set up: fill in the chat service&apos;s address in Pagora&apos;s service settings.</translation>
    </message>
    <message>
        <source>已处理 %1 / %2 页</source>
        <translation>%1 / %2 pages processed</translation>
    </message>
    <message>
        <source>第 %1 页无法读取，已跳过：%2</source>
        <translation>Page %1 cannot be read and was skipped: %2</translation>
    </message>
    <message>
        <source>页码范围是空的</source>
        <translation>The page range is empty</translation>
    </message>
    <message>
        <source>引用的页：无</source>
        <translation>Pages cited: none</translation>
    </message>
    <message>
        <source>引用的页：%1</source>
        <translation>Pages cited: %1</translation>
    </message>
    <message>
        <source>回答在中途断开了</source>
        <translation>The answer broke off midway</translation>
    </message>
    <message>
        <source>正在计算检索向量：%1 / %2 段</source>
        <translation>Computing search vectors: %1 / %2 passages</translation>
    </message>
    <message>
        <source>无法计算检索向量，只按关键词检索：%1</source>
        <translation>Cannot compute search vectors; searching by words only: %1</translation>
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
    <message>
        <source>未读</source>
        <translation>Not read yet</translation>
    </message>
    <message>
        <source>读到第 %1 页</source>
        <translation>At page %1</translation>
    </message>
    <message>
        <source>读到 %1 / %2 页</source>
        <translation>Page %1 of %2</translation>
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
    <message>
        <source>文件已在书架上</source>
        <translation>already on the shelf</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>不是本机上的文件</source>
        <translation>not a file on this computer</translation>
    </message>
    <message>
        <source>《%1》%2。</source>
        <translation>&quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>部分文件未添加</source>
        <translation>Some files were not added</translation>
    </message>
    <message numerus="yes">
        <source>以下 %n 个文件未添加到书架：</source>
        <translation>
            <numerusform>This file was not added to the shelf:</numerusform>
            <numerusform>These %n files were not added to the shelf:</numerusform>
        </translation>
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
    <name>pagora::ColourMenu</name>
    <message>
        <source>黑色</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>橙色</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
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
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>添加书籍</source>
        <translation>Add book</translation>
    </message>
    <message>
        <source>排序方式：%1（%2）</source>
        <translation>Sort by: %1 (%2)</translation>
    </message>
    <message>
        <source>书架已保存</source>
        <translation>Shelf saved</translation>
    </message>
    <message>
        <source>书架保存失败：无法写入偏好设置文件</source>
        <translation>Could not save the shelf: the preferences file cannot be written</translation>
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
    <message>
        <source>全部页面，或如 1,3,5-7</source>
        <translation>All pages, or e.g. 1,3,5-7</translation>
    </message>
    <message>
        <source>要合并的页面</source>
        <translation>Pages to merge</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message numerus="yes">
        <source>%1 • %n 页</source>
        <translation>
            <numerusform>%1 • %n page</numerusform>
            <numerusform>%1 • %n pages</numerusform>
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
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>上次打开的《%1》找不到了：
%2

它可能已被移动、改名或删除。</source>
        <translation>“%1”, open last time, cannot be found:
%2

It may have been moved, renamed or deleted.</translation>
    </message>
    <message>
        <source>查找文件…</source>
        <translation>Find file…</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>pagora::LocateBook</name>
    <message>
        <source>查找《%1》</source>
        <translation>Find &quot;%1&quot;</translation>
    </message>
    <message>
        <source>这个文件已在书架上</source>
        <translation>This file is already on the shelf</translation>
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
    <name>pagora::NotesMarkdown</name>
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
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>（无文字）</source>
        <translation>(no text)</translation>
    </message>
    <message>
        <source>文本框：</source>
        <translation>Text box: </translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>评论：</source>
        <translation>Comment: </translation>
    </message>
</context>
<context>
    <name>pagora::PDFCompressScreen</name>
    <message>
        <source>轻度</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>无损：重新压缩数据流，去掉重复和无用的对象</source>
        <translation>Lossless: recompresses streams, drops duplicate and unused objects</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>图片降至 150 dpi，JPEG 质量 75，适合屏幕阅读</source>
        <translation>Images down to 150 dpi, JPEG quality 75; good for reading on screen</translation>
    </message>
    <message>
        <source>强力</source>
        <translation>Strong</translation>
    </message>
    <message>
        <source>图片降至 100 dpi，JPEG 质量 60，文件最小</source>
        <translation>Images down to 100 dpi, JPEG quality 60; the smallest file</translation>
    </message>
    <message>
        <source>PDF 压缩</source>
        <translation>Compress PDF</translation>
    </message>
    <message>
        <source>压缩级别</source>
        <translation>Compression level</translation>
    </message>
    <message>
        <source>压缩前 %1 → 压缩后 %2（减少 %3%）</source>
        <translation>Before %1 → after %2 (%3% smaller)</translation>
    </message>
</context>
<context>
    <name>pagora::PDFConvertScreen</name>
    <message>
        <source>Word 文档（.docx）</source>
        <translation>Word document (.docx)</translation>
    </message>
    <message>
        <source>OpenDocument 文本（.odt）</source>
        <translation>OpenDocument text (.odt)</translation>
    </message>
    <message>
        <source>纯文本（.txt）</source>
        <translation>Plain text (.txt)</translation>
    </message>
    <message>
        <source>Markdown（.md）</source>
        <translation>Markdown (.md)</translation>
    </message>
    <message>
        <source>网页（.html）</source>
        <translation>Web page (.html)</translation>
    </message>
    <message>
        <source>PNG 图片，每页一张</source>
        <translation>PNG pictures, one per page</translation>
    </message>
    <message>
        <source>JPEG 图片，每页一张</source>
        <translation>JPEG pictures, one per page</translation>
    </message>
    <message>
        <source>PDF 转换</source>
        <translation>Convert PDF</translation>
    </message>
    <message>
        <source>转换为</source>
        <translation>Convert to</translation>
    </message>
    <message>
        <source>图片分辨率（dpi）</source>
        <translation>Picture resolution (dpi)</translation>
    </message>
    <message>
        <source>页面范围</source>
        <translation>Page range</translation>
    </message>
    <message>
        <source>全部页面，或如 1,3,5-7</source>
        <translation>All pages, or e.g. 1,3,5-7</translation>
    </message>
    <message>
        <source>输出文件的扩展名须为 .%1</source>
        <translation>The output file must end in .%1</translation>
    </message>
    <message>
        <source>图片转 PDF…</source>
        <translation>Images to PDF…</translation>
    </message>
    <message>
        <source>PowerPoint 演示文稿（.pptx）</source>
        <translation>PowerPoint presentation (.pptx)</translation>
    </message>
    <message>
        <source>文档按字号识别标题，保留段落、列表和图片；Excel 为找到的每个表格建一张工作表；Markdown 和网页的图片存入旁边的“名称_images”文件夹。</source>
        <translation>Documents find headings by font size and keep paragraphs, lists and pictures; Excel makes a sheet of each table found; Markdown and web pages keep their pictures in the folder &quot;name_images&quot; beside them.</translation>
    </message>
    <message>
        <source>Excel 表格（.xlsx），每个表格一张工作表</source>
        <translation>Excel workbook (.xlsx), a sheet per table</translation>
    </message>
</context>
<context>
    <name>pagora::PDFDecryptScreen</name>
    <message>
        <source>PDF 解密</source>
        <translation>Decrypt PDF</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>输出文件不再需要密码，也不再限制打印、复制或修改</source>
        <translation>The output needs no password and no longer restricts printing, copying or editing</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>所有者密码；文件不限制权限时，打开密码也可以</source>
        <translation>The owner password; for a file without restrictions, the open password works too</translation>
    </message>
</context>
<context>
    <name>pagora::PDFEncryptScreen</name>
    <message>
        <source>允许打印</source>
        <translation>Allow printing</translation>
    </message>
    <message>
        <source>允许复制内容</source>
        <translation>Allow copying content</translation>
    </message>
    <message>
        <source>允许修改</source>
        <translation>Allow editing</translation>
    </message>
    <message>
        <source>允许添加注释</source>
        <translation>Allow annotations</translation>
    </message>
    <message>
        <source>PDF 加密</source>
        <translation>Encrypt PDF</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>打开密码</source>
        <translation>Open password</translation>
    </message>
    <message>
        <source>所有者密码（修改权限时需要）</source>
        <translation>Owner password (needed to change permissions)</translation>
    </message>
    <message>
        <source>留空时使用一个随机密码</source>
        <translation>Left empty, a random password is used</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Show passwords</translation>
    </message>
    <message>
        <source>权限</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>打开文件时需要输入的密码</source>
        <translation>Password needed to open the file</translation>
    </message>
    <message>
        <source>可不填</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>请输入打开密码</source>
        <translation>Enter an open password</translation>
    </message>
    <message>
        <source>所有者密码不能与打开密码相同</source>
        <translation>The owner password must differ from the open password</translation>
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
        <source>请选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>选择保存位置</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>提取所选页面为一个文件</source>
        <translation>Selected pages into one file</translation>
    </message>
    <message>
        <source>每个范围一个文件</source>
        <translation>One file per range</translation>
    </message>
    <message>
        <source>每 N 页一个文件</source>
        <translation>One file every N pages</translation>
    </message>
    <message>
        <source>按顶层书签分割</source>
        <translation>By top-level bookmarks</translation>
    </message>
    <message>
        <source>选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>分割方式</source>
        <translation>Split by</translation>
    </message>
    <message>
        <source>每个文件的页数</source>
        <translation>Pages per file</translation>
    </message>
    <message>
        <source>支持单个页码、多个页码和页码范围，用逗号分隔；点击页面选择，按住 Shift 点击选择一段</source>
        <translation>Single pages, several pages or page ranges, separated by commas. Click pages to pick them; Shift-click to pick a run.</translation>
    </message>
    <message>
        <source>%1-提取.pdf</source>
        <translation>%1-extract.pdf</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>“%1”已存在，要替换它吗？</source>
        <translation>&quot;%1&quot; already exists. Replace it?</translation>
    </message>
</context>
<context>
    <name>pagora::PDFImagesScreen</name>
    <message>
        <source>与图片同样大小</source>
        <translation>The size of each image</translation>
    </message>
    <message>
        <source>A4，宽图横放</source>
        <translation>A4, wide images across</translation>
    </message>
    <message>
        <source>Letter，宽图横放</source>
        <translation>Letter, wide images across</translation>
    </message>
    <message>
        <source>图片转 PDF</source>
        <translation>Images to PDF</translation>
    </message>
    <message>
        <source>图片（拖动可调整顺序）</source>
        <translation>Images (drag to reorder)</translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add images</translation>
    </message>
    <message>
        <source>图片 (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.jp2 *.pnm)</source>
        <translation>Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.jp2 *.pnm)</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>页面大小</source>
        <translation>Page size</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>Output file</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>保存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>开始处理</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>输出文件的路径</source>
        <translation>Path of the output file</translation>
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
    <message>
        <source>添加 PDF 文件</source>
        <translation>Add PDF files</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>%1-合并.pdf</source>
        <translation>%1-merged.pdf</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>“%1”已存在，要替换它吗？</source>
        <translation>&quot;%1&quot; already exists. Replace it?</translation>
    </message>
</context>
<context>
    <name>pagora::PDFOcrScreen</name>
    <message>
        <source>简体中文</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Traditional Chinese</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>English</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>German</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>French</translation>
    </message>
    <message>
        <source>PDF OCR</source>
        <translation>PDF OCR</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Languages to recognise</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>没有安装文字识别的语言数据：请安装软件包 tesseract-ocr-chi-sim 和 tesseract-ocr-eng</source>
        <translation>No language data for text recognition is installed: install the packages tesseract-ocr-chi-sim and tesseract-ocr-eng</translation>
    </message>
    <message>
        <source>强制：已有文字的页面也识别</source>
        <translation>Force: also recognise pages that already have text</translation>
    </message>
    <message>
        <source>页面范围</source>
        <translation>Page range</translation>
    </message>
    <message>
        <source>全部页面，或如 1,3,5-7</source>
        <translation>All pages, or e.g. 1,3,5-7</translation>
    </message>
    <message>
        <source>页面图像保持不变，识别出的文字作为不可见的一层放在上面，可以搜索、选择和复制。识别在本机进行，文件不会离开这台电脑。</source>
        <translation>The page images stay as they are; the recognised text is laid over them as an invisible layer that can be searched, selected and copied. Recognition runs on this computer: the file never leaves it.</translation>
    </message>
    <message>
        <source>请选择至少一种识别语言</source>
        <translation>Choose at least one language to recognise</translation>
    </message>
</context>
<context>
    <name>pagora::PDFSingleToolScreen</name>
    <message>
        <source>选择文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>Output file</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>开始处理</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>选择或拖入一个 PDF 文件</source>
        <translation>Choose or drop a PDF file</translation>
    </message>
    <message>
        <source>输出文件的路径</source>
        <translation>Path of the output file</translation>
    </message>
    <message>
        <source>选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>保存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>请输入输出文件的路径</source>
        <translation>Enter the path of the output file</translation>
    </message>
    <message>
        <source>压缩</source>
        <translation>compressed</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>encrypted</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>decrypted</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>watermarked</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>converted</translation>
    </message>
    <message>
        <source>可搜索</source>
        <translation>searchable</translation>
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
    <message>
        <source>图片转 PDF</source>
        <translation>Images to PDF</translation>
    </message>
</context>
<context>
    <name>pagora::PDFWatermarkScreen</name>
    <message>
        <source>居中</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>平铺</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>PDF 水印</source>
        <translation>Watermark PDF</translation>
    </message>
    <message>
        <source>水印内容</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>机密</source>
        <translation>Confidential</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose image</translation>
    </message>
    <message>
        <source>图片 (*.png *.jpg *.jpeg)</source>
        <translation>Images (*.png *.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>不透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>更多颜色</source>
        <translation>More colors</translation>
    </message>
    <message>
        <source>水印颜色</source>
        <translation>Watermark color</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>页面范围</source>
        <translation>Page range</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>水印文字</source>
        <translation>Watermark text</translation>
    </message>
    <message>
        <source>全部页面，或如 1,3,5-7</source>
        <translation>All pages, or e.g. 1,3,5-7</translation>
    </message>
    <message>
        <source>不透明度 %1%</source>
        <translation>Opacity %1%</translation>
    </message>
    <message>
        <source>PNG 或 JPEG 图片</source>
        <translation>PNG or JPEG image</translation>
    </message>
    <message>
        <source>颜色 %1</source>
        <translation>Color %1</translation>
    </message>
    <message>
        <source>请输入水印文字</source>
        <translation>Enter the watermark text</translation>
    </message>
    <message>
        <source>请选择水印图片</source>
        <translation>Choose a watermark image</translation>
    </message>
</context>
<context>
    <name>pagora::PageEditorScreen</name>
    <message>
        <source>页面编辑</source>
        <translation>Edit pages</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>左转</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>右转</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>前插空白页</source>
        <translation>Blank page before</translation>
    </message>
    <message>
        <source>后插空白页</source>
        <translation>Blank page after</translation>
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
        <source>选择文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>保存方式</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>选择保存位置</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为新文件</source>
        <translation>A new file</translation>
    </message>
    <message>
        <source>替换原文件</source>
        <translation>Replace the original</translation>
    </message>
    <message>
        <source>撤销 (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>重做 (Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <source>请输入输出文件名</source>
        <translation>Enter the output file name</translation>
    </message>
    <message>
        <source>%1-编辑.pdf</source>
        <translation>%1-edited.pdf</translation>
    </message>
    <message>
        <source>请选择 PDF 文件</source>
        <translation>Choose a PDF file</translation>
    </message>
    <message>
        <source>原文件将改名保留为 .bak 备份</source>
        <translation>The original is kept as a .bak backup</translation>
    </message>
    <message>
        <source>原文件将改名保留为“%1”</source>
        <translation>The original is kept as &quot;%1&quot;</translation>
    </message>
    <message>
        <source>选择一个 PDF 文件，在这里编辑它的页面</source>
        <translation>Choose a PDF file to edit its pages here</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>共 %1 页，已选 %2 页。拖动页面可调整顺序</source>
        <translation>Pages: %1, selected: %2. Drag pages to reorder them</translation>
    </message>
    <message>
        <source>编辑后的页面将替换“%1”。
原文件会先改名为“%2”，保留在同一文件夹中。</source>
        <translation>The edited pages will replace &quot;%1&quot;.
The original is first renamed &quot;%2&quot; and kept in the same folder.</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法替换旧的备份文件“%1”</source>
        <translation>Cannot replace the old backup &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法将原文件改名为“%1”</source>
        <translation>Cannot rename the original to &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法写入“%1”</source>
        <translation>Cannot write &quot;%1&quot;</translation>
    </message>
    <message>
        <source>原文件已保留为“%1”</source>
        <translation>The original is kept as &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>pagora::PageGridView</name>
    <message>
        <source>共 %1 页</source>
        <translation>%1 pages</translation>
    </message>
    <message>
        <source>空白页</source>
        <translation>Blank page</translation>
    </message>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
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
    <message>
        <source>添加书签</source>
        <translation>Add bookmark</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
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
    <name>pagora::ToolJobPanel</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>在文件夹中显示</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>正在处理：%1 / %2 页</source>
        <translation>Processing: page %1 of %2</translation>
    </message>
    <message>
        <source>正在处理…</source>
        <translation>Processing…</translation>
    </message>
    <message>
        <source>已保存：%1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>已保存 %1 个文件：%2</source>
        <translation>Saved %1 files: %2</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>操作失败</source>
        <translation>The operation failed</translation>
    </message>
    <message>
        <source>密码错误，请重新输入“%1”的密码：</source>
        <translation>Wrong password. Enter the password of &quot;%1&quot; again:</translation>
    </message>
    <message>
        <source>“%1”受密码保护，请输入密码：</source>
        <translation>&quot;%1&quot; is protected by a password. Enter it:</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Enter password</translation>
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
<context>
    <name>pagora::WatermarkPreview</name>
    <message>
        <source>选择文件后在此预览第一页</source>
        <translation>Choose a file to preview its first page here</translation>
    </message>
</context>
<context>
    <name>pagora::pdf::tools</name>
    <message>
        <source>按顺序合并多个 PDF</source>
        <translation>Merge several PDFs, in order</translation>
    </message>
    <message>
        <source>文件名后加“:页码”只取这些页，例如 a.pdf:1-3。每个文件的目录放在以文件名命名的一项之下。</source>
        <translation>Add &quot;:PAGES&quot; after a file name to take only those pages, e.g. a.pdf:1-3. Each file&apos;s outline goes under an entry named after the file.</translation>
    </message>
    <message>
        <source>把一个 PDF 拆成多个文件</source>
        <translation>Split a PDF into several files</translation>
    </message>
    <message>
        <source>文件写入文件夹 OUTDIR。
  --ranges RANGES  逗号分隔的每一段成为一个文件
  --every N        每 N 页一个文件
  --outline        第一级目录的每一项一个文件，以目录项命名</source>
        <translation>Files are written into the folder OUTDIR.
  --ranges RANGES  each comma-separated part becomes a file
  --every N        a file every N pages
  --outline        a file per top-level outline entry, named after it</translation>
    </message>
    <message>
        <source>把选定的页面提取为一个新文件</source>
        <translation>Extract the chosen pages into a new file</translation>
    </message>
    <message>
        <source>重排、旋转、删除页面，插入空白页</source>
        <translation>Reorder, rotate and delete pages, insert blank pages</translation>
    </message>
    <message>
        <source>页码都指输入文件的页。
  --order RANGES          新的页面顺序，未列出的页被删除
  --rotate RANGES:角度,…  顺时针旋转 90 的倍数度，例如 1-3:90,5:180
  --delete RANGES         删除这些页
  --blank-after N         在第 N 页之后插入一张同样大小的空白页（可写多个：2,5）</source>
        <translation>Page numbers always refer to the input&apos;s pages.
  --order RANGES          the new page order; pages not listed are dropped
  --rotate RANGES:DEG,…   turn clockwise by multiples of 90, e.g. 1-3:90,5:180
  --delete RANGES         delete these pages
  --blank-after N         insert a blank page of the same size after page N (several: 2,5)</translation>
    </message>
    <message>
        <source>压缩 PDF</source>
        <translation>Compress a PDF</translation>
    </message>
    <message>
        <source>  light     无损：重新压缩数据，去掉无用和重复的对象
  standard  （默认）另把图片降到 150 dpi
  strong    另把图片降到 100 dpi
结果不比原文件小时不写文件，退出状态为 1。</source>
        <translation>  light     lossless: recompress data, remove unused and duplicate objects
  standard  (default) also bring images down to 150 dpi
  strong    also bring images down to 100 dpi
When the result is not smaller, no file is written and the exit status is 1.</translation>
    </message>
    <message>
        <source>用密码加密 PDF（AES-256）</source>
        <translation>Encrypt a PDF with a password (AES-256)</translation>
    </message>
    <message>
        <source>从标准输入依次读取打开密码和所有者密码，每行一个；在终端上会提示输入且不回显。
所有者密码为空时使用随机密码。
  --allow 权限  只允许这些操作（逗号分隔）：print、copy、modify、annotate；不写则全部允许</source>
        <translation>Reads the open password and then the owner password from standard input, one per line; on a terminal it asks for them without echo.
An empty owner password is replaced by a random one.
  --allow PERMS  allow only these (comma-separated): print, copy, modify, annotate; all when not given</translation>
    </message>
    <message>
        <source>去掉密码和限制</source>
        <translation>Remove the password and restrictions</translation>
    </message>
    <message>
        <source>需要密码时从标准输入读取一行；在终端上会提示输入且不回显。</source>
        <translation>When a password is needed, it is read as one line from standard input; on a terminal it is asked for without echo.</translation>
    </message>
    <message>
        <source>添加文字或图片水印</source>
        <translation>Add a text or image watermark</translation>
    </message>
    <message>
        <source>  --size PT      文字的字号，或图片的宽度（磅，默认 48）
  --color        文字颜色（默认 #808080）
  --opacity      不透明度（默认 0.3）
  --angle DEG    逆时针旋转的角度（默认 45）
  --position     位置（默认 center；tile 铺满页面）
  --pages RANGES 只加在这些页上</source>
        <translation>  --size PT      the text&apos;s font size, or the image&apos;s width (points, default 48)
  --color        the text colour (default #808080)
  --opacity      opacity (default 0.3)
  --angle DEG    counter-clockwise angle (default 45)
  --position     where (default center; tile covers the page)
  --pages RANGES only on these pages</translation>
    </message>
    <message>
        <source>旋转的写法不对：%1（应如 1-3:90,5:180）</source>
        <translation>Cannot read the rotation: %1 (write it like 1-3:90,5:180)</translation>
    </message>
    <message>
        <source>旋转角度须为 90 的倍数：%1</source>
        <translation>Rotations must be multiples of 90: %1</translation>
    </message>
    <message>
        <source>请给出工具的名称</source>
        <translation>Name a tool</translation>
    </message>
    <message>
        <source>没有这个工具：%1</source>
        <translation>No such tool: %1</translation>
    </message>
    <message>
        <source>未知的选项：%1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>选项 %1 只能给一次</source>
        <translation>Option %1 can be given only once</translation>
    </message>
    <message>
        <source>选项 %1 不带值</source>
        <translation>Option %1 takes no value</translation>
    </message>
    <message>
        <source>选项 %1 需要一个值</source>
        <translation>Option %1 needs a value</translation>
    </message>
    <message>
        <source>请给出输入文件</source>
        <translation>Give an input file</translation>
    </message>
    <message>
        <source>只能有一个输入文件，多出：%1</source>
        <translation>Only one input file is taken; extra: %1</translation>
    </message>
    <message>
        <source>请用 -o 给出输出文件夹</source>
        <translation>Give the output folder with -o</translation>
    </message>
    <message>
        <source>请用 -o 给出输出文件</source>
        <translation>Give the output file with -o</translation>
    </message>
    <message>
        <source>页码范围的写法不对：%1 %2（应如 1,3,5-7）</source>
        <translation>Cannot read the page range: %1 %2 (write it like 1,3,5-7)</translation>
    </message>
    <message>
        <source>请选择一种拆分方式：--ranges、--every 或 --outline</source>
        <translation>Choose one way to split: --ranges, --every or --outline</translation>
    </message>
    <message>
        <source>--every 需要一个正整数</source>
        <translation>--every needs a positive whole number</translation>
    </message>
    <message>
        <source>请用 --pages 给出要提取的页</source>
        <translation>Give the pages to extract with --pages</translation>
    </message>
    <message>
        <source>没有要做的修改：请给出 --order、--rotate、--delete 或 --blank-after</source>
        <translation>Nothing to change: give --order, --rotate, --delete or --blank-after</translation>
    </message>
    <message>
        <source>压缩级别须为 light、standard 或 strong：%1</source>
        <translation>The level must be light, standard or strong: %1</translation>
    </message>
    <message>
        <source>没有这种权限：%1（可用 print、copy、modify、annotate）</source>
        <translation>No such permission: %1 (use print, copy, modify, annotate)</translation>
    </message>
    <message>
        <source>请给出 --text 或 --image 之一</source>
        <translation>Give one of --text or --image</translation>
    </message>
    <message>
        <source>水印文字不能为空</source>
        <translation>The watermark text cannot be empty</translation>
    </message>
    <message>
        <source>请给出水印图片</source>
        <translation>Give the watermark image</translation>
    </message>
    <message>
        <source>--size 须为正数：%1</source>
        <translation>--size must be a positive number: %1</translation>
    </message>
    <message>
        <source>颜色须写作 #RRGGBB：%1</source>
        <translation>Write the colour as #RRGGBB: %1</translation>
    </message>
    <message>
        <source>--opacity 须在 0 到 1 之间：%1</source>
        <translation>--opacity must be between 0 and 1: %1</translation>
    </message>
    <message>
        <source>--angle 须为角度数：%1</source>
        <translation>--angle must be a number of degrees: %1</translation>
    </message>
    <message>
        <source>位置须为 center、tile、top-left、top-right、bottom-left 或 bottom-right：%1</source>
        <translation>The position must be center, tile, top-left, top-right, bottom-left or bottom-right: %1</translation>
    </message>
    <message>
        <source>用法：%1</source>
        <translation>Usage: %1</translation>
    </message>
    <message>
        <source>“pagora tool NAME --help”说明一个工具的用法。</source>
        <translation>&quot;pagora tool NAME --help&quot; explains a tool.</translation>
    </message>
    <message>
        <source>页码范围写作 1,3,5-7；“5-”到最后一页，“-1”是最后一页。</source>
        <translation>Page ranges are written 1,3,5-7; &quot;5-&quot; runs to the last page, &quot;-1&quot; is the last page.</translation>
    </message>
    <message>
        <source>“%1”的密码：</source>
        <translation>Password for &quot;%1&quot;: </translation>
    </message>
    <message>
        <source>打开密码（留空则不设）：</source>
        <translation>Open password (empty for none): </translation>
    </message>
    <message>
        <source>所有者密码（留空则随机生成）：</source>
        <translation>Owner password (empty for a random one): </translation>
    </message>
    <message>
        <source>已中断，没有写入文件</source>
        <translation>Interrupted; no file was written</translation>
    </message>
    <message>
        <source>处理失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>没有写入文件</source>
        <translation>No file was written</translation>
    </message>
    <message>
        <source>退出状态：0 成功，1 失败或没有写入文件，2 用法错误，130 被中断。</source>
        <translation>Exit status: 0 success, 1 failure or nothing written, 2 usage error, 130 interrupted.</translation>
    </message>
    <message>
        <source>“%1”的所有者密码：</source>
        <translation>Owner password for &quot;%1&quot;: </translation>
    </message>
    <message>
        <source>把 PDF 转换为文档或图片</source>
        <translation>Convert a PDF to a document or to pictures</translation>
    </message>
    <message>
        <source>把图片合成一个 PDF</source>
        <translation>Put images together into one PDF</translation>
    </message>
    <message>
        <source>每张图片一页，按给出的顺序；多页的 TIFF 每页一页。
  --page-size auto   页面与图片同样大小（默认）
  --page-size a4     放进 A4 页面，宽图横放
  --page-size letter 放进 Letter 页面</source>
        <translation>A page per image, in the order given; a TIFF of several pages gives a page for each.
  --page-size auto   pages the size of their image (the default)
  --page-size a4     images fitted to A4 pages, wide ones across
  --page-size letter images fitted to Letter pages</translation>
    </message>
    <message>
        <source>--dpi 须为 10 到 1200 之间的整数：%1</source>
        <translation>--dpi must be a whole number between 10 and 1200: %1</translation>
    </message>
    <message>
        <source>页面大小须为 auto、a4 或 letter：%1</source>
        <translation>The page size must be auto, a4 or letter: %1</translation>
    </message>
    <message>
        <source>识别扫描页面的文字，生成可搜索的 PDF</source>
        <translation>recognise the text of scanned pages, for a searchable PDF</translation>
    </message>
    <message>
        <source>页面图像不变，文字以不可见的一层逐词放在其上。
  --lang 语言      Tesseract 的语言，用 + 连接（默认 chi_sim+eng）
  --force          已有文字的页面也识别（默认跳过）
  --pages RANGES   只识别这些页</source>
        <translation>The page images stay as they are; the text is laid over them, invisible, word by word.
  --lang LANGS     Tesseract&apos;s languages, joined by + (chi_sim+eng by default)
  --force          also recognise pages that already have text (skipped by default)
  --pages RANGES   recognise only these pages</translation>
    </message>
    <message>
        <source>语言须写作 chi_sim+eng 这样：%1</source>
        <translation>Languages are written like chi_sim+eng: %1</translation>
    </message>
    <message>
        <source>格式由输出文件的扩展名决定。
  docx、odt       Word 或 OpenDocument 文档
  pptx            PowerPoint 演示文稿：每页一张幻灯片，页面文字在备注中
  xlsx            Excel 表格：找到的每个表格一张工作表，数字仍是数字
  txt             纯文本
  md、html        按字号识别标题，含列表和段落；图片存入旁边的“&lt;名称&gt;_images”文件夹
  png、jpg        每页一张图片，文件名中的 %d 换成页码
  --dpi N         图片的分辨率（默认 150）
  --pages RANGES  只转换这些页</source>
        <translation>The output file&apos;s extension chooses the format.
  docx, odt       a Word or OpenDocument document
  pptx            a PowerPoint presentation: a slide per page, the page&apos;s text in its notes
  xlsx            an Excel workbook: a sheet per table found, numbers kept as numbers
  txt             plain text
  md, html        headings found by font size, lists and paragraphs; pictures go into the folder &quot;&lt;name&gt;_images&quot; beside it
  png, jpg        a picture per page; %d in the file name becomes the page number
  --dpi N         the pictures&apos; resolution (150 by default)
  --pages RANGES  convert only these pages</translation>
    </message>
    <message>
        <source>不支持的输出格式：%1（可用 docx、odt、pptx、xlsx、txt、md、html、png、jpg）</source>
        <translation>Unsupported output format: %1 (use docx, odt, pptx, xlsx, txt, md, html, png or jpg)</translation>
    </message>
</context>
</TS>
