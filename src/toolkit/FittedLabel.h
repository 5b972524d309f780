#pragma once

#include <QLabel>

namespace qon {

// A one-line label of a fixed size that shows its whole text: the font shrinks as far as
// needed when the text is wider than the label, and returns to its window's when it is short.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget* parent = nullptr);

    // Sets the text and fits the font to it.
    void setFittedText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
};

} // namespace qon
