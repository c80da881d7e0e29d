<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>pagora::CustomPdfViewer</name>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>无法打开此书：</source>
        <translation>Can&apos;t open this book: </translation>
    </message>
    <message>
        <source>正在打开…</source>
        <translation>Opening…</translation>
    </message>
    <message>
        <source>此页无法显示</source>
        <translation>This page can&apos;t be shown</translation>
    </message>
</context>
<context>
    <name>pagora::PageNumberField</name>
    <message>
        <source>输入页码（1–%1），按 Enter 跳转</source>
        <translation>Type a page number (1–%1) and press Enter</translation>
    </message>
    <message>
        <source>本书共 %1 页，已转到第 %2 页</source>
        <translation>This book has %1 pages; went to page %2</translation>
    </message>
</context>
<context>
    <name>pagora::PagePrompts</name>
    <message>
        <source>需要密码</source>
        <translation>Password required</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>打开网页链接？</source>
        <translation>Open web link?</translation>
    </message>
    <message>
        <source>是否在浏览器中打开以下网址？</source>
        <translation>Open this address in your browser?</translation>
    </message>
    <message>
        <source>跳转</source>
        <translation>Open link</translation>
    </message>
    <message>
        <source>密码错误，请重新输入“%1”的密码：</source>
        <translation>Wrong password. Enter the password of “%1” again:</translation>
    </message>
    <message>
        <source>“%1”受密码保护，请输入密码：</source>
        <translation>“%1” is password-protected. Enter the password:</translation>
    </message>
</context>
</TS>
