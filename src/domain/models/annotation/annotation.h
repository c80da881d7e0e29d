#pragma once

#include "domain/models/annotation/marker.h"

#include <QtGlobal>

namespace pagora {

// The settings of one kind of text markup, applied to markups made afterwards.
struct Annotation {
    quint32 color;  // ARGB
    double width;
};

// Highlights are painted at a fixed opacity over this colour; the width is not used.
struct TextHighlighter : Annotation {
    TextHighlighter() : Annotation{0xFFFFEB3B, 0.8} {}
};

struct Underline : Annotation {
    Underline() : Annotation{0xFF2196F3, 0.8} {}
    UnderlineStyle style = UnderlineStyle::solid;
};

struct Strikethrough : Annotation {
    Strikethrough() : Annotation{0xFFF44336, 0.8} {}
};

}  // namespace pagora
