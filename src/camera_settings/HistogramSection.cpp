/*
 * Measures a frame into a histogram and shows it twice: as traces and as a table of figures per
 * channel. show() fills histogram_ from the image, passes it to the view and then lets
 * showFigures() write the labels from that same member, so traces and numbers describe one frame.
 * The label rows are kept between frames and reused, because the section is refreshed with every
 * frame shown.
 */
#include "camera_settings/HistogramSection.h"

#include "camera_settings/HistogramView.h"
#include "imaging/core/QonImage.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace qon {
namespace {

constexpr int figureColumns = 6;
// The figures' object names, per column, before the channel's letter: "maximum_R".
constexpr const char* figureNames[figureColumns] = {"channel", "clipped", "zero", "minimum", "maximum", "mean"};

// Expects a value already in percent and does not scale it: 12.5 gives "12.50%".
QString percent(double value)
{
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

} // namespace

HistogramSection::HistogramSection(QWidget* parent) : QGroupBox(QStringLiteral("ヒストグラム"), parent)
{
    setObjectName(QStringLiteral("grpHistogram"));
    auto* layout = new QVBoxLayout(this);
    view_ = new HistogramView(this);
    view_->setObjectName(QStringLiteral("histogramView"));
    layout->addWidget(view_);
    chkLogarithmic_ = new QCheckBox(QStringLiteral("対数目盛"), this);
    chkLogarithmic_->setObjectName(QStringLiteral("chkLogarithmic"));
    layout->addWidget(chkLogarithmic_);
    auto* figures = new QWidget(this);
    // Filled by itself, so the figures that change with every frame do not paint the group's
    // frame behind them again.
    figures->setAutoFillBackground(true);
    figures_ = new QGridLayout(figures);
    figures_->setContentsMargins(0, 0, 0, 0);
    const QString headings[figureColumns] = {QString(), QStringLiteral("飽和"), QStringLiteral("ゼロ"),
                                             QStringLiteral("最小"), QStringLiteral("最大"), QStringLiteral("平均")};
    for (int column = 0; column < figureColumns; ++column) {
        auto* heading = new QLabel(headings[column], figures);
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures_->addWidget(heading, 0, column);
    }
    layout->addWidget(figures);
    // The check box drives the view directly; the figures do not depend on how the traces are
    // scaled.
    connect(chkLogarithmic_, &QCheckBox::toggled, view_, &HistogramView::setLogarithmic);
}

// histogram_ has to be filled first, since showFigures() reads it rather than the image.
void HistogramSection::show(const QonImage& image)
{
    histogramOf(image, histogram_);
    view_->show(histogram_);
    showFigures();
}

// Brings the table in line with histogram_: adds the rows still wanting, hides the surplus ones
// and rewrites the rest.
void HistogramSection::showFigures()
{
    QWidget* figures = figures_->parentWidget();
    // Rows are added but not removed. Three channels followed by one leave three rows, of which
    // the loop below hides the last two. Grid row 0 holds the headings, so channel i sits in grid
    // row i + 1.
    while (rows_.size() < histogram_.channels.size()) {
        std::vector<QLabel*> labels;
        for (int column = 0; column < figureColumns; ++column) {
            auto* label = new QLabel(figures);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // As wide as the widest figure: a label of a fixed size takes new text without
            // laying the window out again, which every frame would otherwise do.
            const QFontMetrics metrics = label->fontMetrics();
            label->setFixedSize(std::max(metrics.horizontalAdvance(QStringLiteral("100.00%")),
                                         metrics.horizontalAdvance(QStringLiteral("65535.0")))
                                    + metrics.averageCharWidth(),
                                metrics.height());
            figures_->addWidget(label, static_cast<int>(rows_.size()) + 1, column);
            labels.push_back(label);
        }
        rows_.push_back(std::move(labels));
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool used = i < histogram_.channels.size();
        for (QLabel* label : rows_[i])
            label->setVisible(used);
        if (!used)
            continue;
        const ChannelHistogram& c = histogram_.channels[i];
        const QString texts[figureColumns] = {QString(QLatin1Char(c.name)), percent(c.clippedPercent()),
                                              percent(c.zeroPercent()), QString::number(c.minimum),
                                              QString::number(c.maximum), QString::number(c.mean, 'f', 1)};
        for (int column = 0; column < figureColumns; ++column) {
            QLabel* label = rows_[i][static_cast<std::size_t>(column)];
            label->setText(texts[column]);
            // Named anew each time because a row belongs to a position, not to a channel: the
            // first row may serve another letter when the image format changes.
            label->setObjectName(QString::fromLatin1(figureNames[column]) + QLatin1Char('_') + QLatin1Char(c.name));
        }
    }
}

} // namespace qon
