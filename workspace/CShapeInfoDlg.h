#pragma once
// The small popup naming the shape under a click on a sample picture, with its area and
// perimeter. A top-level tool window without a caption; it never takes the focus.

#include <QDialog>
#include <QPointer>
#include <memory>

class QPlainTextEdit;
namespace Ui {
class ShapeInfoDlg;
}

class CShapeInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CShapeInfoDlg(QWidget* parent);
    ~CShapeInfoDlg() override;

    // (x, y): the popup's top-left corner on the screen, moved back where the popup would
    // reach past the edge of the screen that holds the point.
    void CreateAt(int x, int y);
    // Each text is cut to the line buffer (99 bytes of text with the line break when not last).
    void AppendText(const QString& text, bool last);
    QString Text() const;

    int m_x = 0;
    int m_y = 0;
    QPointer<QWidget> m_pParent;
    QPlainTextEdit* m_text = nullptr;

signals:
    // A left press on the popup, in screen coordinates. The popup stands over the picture at
    // the last click, and a press on it is meant for the picture beneath.
    void PressedAt(QPoint globalPos);

protected:
    bool OnInitDialog();
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The dialog frame: a window without decorations still needs an edge over the picture.
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::ShapeInfoDlg> m_ui;
};
