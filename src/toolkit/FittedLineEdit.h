#pragma once

#include <QLineEdit>

namespace qon {

// A single-line text box of a fixed size that shows its whole text: when the text is wider
// than the box, the font shrinks as far as needed, and it returns to its window's font when
// the text is short again.
class FittedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FittedLineEdit(const QString& text, QWidget* parent = nullptr);

    // The width the text can take inside the frame and margins, in pixels.
    int textRoom() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
};

} // namespace qon
