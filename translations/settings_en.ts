<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>pagora::SettingsScreen</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>自定义您的PDF阅读器以获得最佳体验</source>
        <translation>Make your PDF reader work the way you like</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>General</translation>
    </message>
    <message>
        <source>阅读</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>批注</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>性能</source>
        <translation>Performance</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>常规设置</source>
        <translation>General</translation>
    </message>
    <message>
        <source>阅读设置</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>批注设置</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>性能设置</source>
        <translation>Performance</translation>
    </message>
    <message>
        <source>快捷键设置</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>自定义常用操作的快捷键</source>
        <translation>Choose the keys for common actions</translation>
    </message>
    <message>
        <source>恢复默认设置</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>所有设置（包括快捷键）都将恢复为默认值。</source>
        <translation>Every setting, shortcuts included, goes back to its default.</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>选择应用界面语言</source>
        <translation>The language of the interface</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>选择应用界面主题</source>
        <translation>The colours of the interface</translation>
    </message>
    <message>
        <source>打开主页</source>
        <translation>Open the home screen</translation>
    </message>
    <message>
        <source>打开最后阅读的文档</source>
        <translation>Reopen the last session&apos;s documents</translation>
    </message>
    <message>
        <source>显示打开文件对话框</source>
        <translation>Show the open file dialog</translation>
    </message>
    <message>
        <source>启动设置</source>
        <translation>On start-up</translation>
    </message>
    <message>
        <source>设置应用启动时的行为</source>
        <translation>What Pagora shows when it starts</translation>
    </message>
    <message>
        <source>更新地址（未设置：不检查更新）</source>
        <translation>Update feed address (none: no check)</translation>
    </message>
    <message>
        <source>未设置更新地址，不会检查更新。</source>
        <translation>No update feed address is set, so nothing is checked.</translation>
    </message>
    <message>
        <source>自动检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>应用启动时检查新版本，每天最多一次</source>
        <translation>Look for a new version at start-up, at most once a day</translation>
    </message>
    <message>
        <source>匿名使用数据收集</source>
        <translation>Anonymous usage data</translation>
    </message>
    <message>
        <source>Pagora 不收集任何使用数据</source>
        <translation>Pagora collects no usage data</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Single page</translation>
    </message>
    <message>
        <source>双页</source>
        <translation>Two pages</translation>
    </message>
    <message>
        <source>连续</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>默认阅读模式</source>
        <translation>Default reading mode</translation>
    </message>
    <message>
        <source>打开没有自己阅读模式的文档时使用</source>
        <translation>Used for documents without a mode of their own</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>夜间</source>
        <translation>Night</translation>
    </message>
    <message>
        <source>护眼</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>页面颜色</source>
        <translation>Page colour</translation>
    </message>
    <message>
        <source>夜间反转明暗并保留色彩，护眼使用暖色纸张；文件本身不会改变</source>
        <translation>Night inverts light and dark but keeps colours; sepia gives a warm paper tone. The file itself never changes.</translation>
    </message>
    <message>
        <source>适合宽度</source>
        <translation>Fit width</translation>
    </message>
    <message>
        <source>缩放级别</source>
        <translation>Zoom level</translation>
    </message>
    <message>
        <source>默认缩放比例</source>
        <translation>Default zoom</translation>
    </message>
    <message>
        <source>打开没有自己缩放比例的文档时使用</source>
        <translation>Used for documents without a zoom of their own</translation>
    </message>
    <message>
        <source>翻页动画</source>
        <translation>Page transition</translation>
    </message>
    <message>
        <source>单页模式翻页和跳转页面时的过渡效果</source>
        <translation>How pages change in single-page mode and on jumps</translation>
    </message>
    <message>
        <source>滑动</source>
        <translation>Slide</translation>
    </message>
    <message>
        <source>淡入淡出</source>
        <translation>Fade</translation>
    </message>
    <message>
        <source>无动画</source>
        <translation>None</translation>
    </message>
    <message>
        <source>默认批注颜色</source>
        <translation>Default annotation colour</translation>
    </message>
    <message>
        <source>新标签页中画笔、形状和文字标记的起始颜色；再次点击所选颜色，各工具使用自己的颜色</source>
        <translation>The starting colour of the pen, shapes and text markups in new tabs; click the chosen colour again to let each tool use its own</translation>
    </message>
    <message>
        <source>预加载页数</source>
        <translation>Pages to preload</translation>
    </message>
    <message>
        <source>设置当前页面前后预加载的页数</source>
        <translation>Pages rendered ahead before and after the visible ones</translation>
    </message>
    <message>
        <source>1页</source>
        <translation>1 page</translation>
    </message>
    <message>
        <source>3页</source>
        <translation>3 pages</translation>
    </message>
    <message>
        <source>5页</source>
        <translation>5 pages</translation>
    </message>
    <message>
        <source>添加自定义快捷键</source>
        <translation>Add a shortcut</translation>
    </message>
    <message>
        <source>请按下新的快捷键（Esc 取消，Backspace 清除）</source>
        <translation>Press the new keys (Esc cancels, Backspace clears)</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>“%1”已用于“%2”</source>
        <translation>%1 is already used by &quot;%2&quot;</translation>
    </message>
</context>
</TS>
