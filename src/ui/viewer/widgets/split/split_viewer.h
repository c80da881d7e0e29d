#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QSplitter;
class QToolButton;

namespace pagora {

class CustomPdfViewer;
class ReaderViewModel;
struct PageViewOptions;

// The reading area split in two: a header (choose or change the second document, its type and
// name, close), the book's own view on the left and the second document on the right, with a
// draggable divider starting at half.
class SplitPdfViewer : public QWidget {
    Q_OBJECT
public:
    // Takes `mainView` into its left area until `releaseMainView`.
    SplitPdfViewer(ReaderViewModel* reader, CustomPdfViewer* mainView, QWidget* parent = nullptr);
    ~SplitPdfViewer() override;

    // A PDF beside the book is only looked at, one page per row from page 1, opened with one
    // worker and a small image budget; its view is named "secondaryPdfViewer".
    static PageViewOptions besideOptions(const QString& path);
    static constexpr qint64 besideImageBudget = qint64(24) << 20;

    // How the second document is chosen (tests replace it): a path, or "" when cancelled.
    static inline std::function<QString(QWidget*)> chooseFile;

    // Gives the book's view back (reparented to `newParent`).
    CustomPdfViewer* releaseMainView(QWidget* newParent);
    QSplitter* splitter() const { return _splitter; }
    QWidget* secondArea() const { return _second; }

    void _selectSecondDocument();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void nameChooser();
    QWidget* buildSecondArea();

    QPointer<ReaderViewModel> _reader;
    QPointer<CustomPdfViewer> _main;
    QSplitter* _splitter;
    QToolButton* _choose;
    QLabel* _typeIcon;
    QLabel* _name;
    QWidget* _second = nullptr;
    QString _shownPath;
    bool _halved = false;
};

}  // namespace pagora
