/*
 * Builds the widgets of one setting and keeps them in step with the values read from the device. A
 * user's change leaves as changed() and is not stored here; the new value comes back through
 * show() or showOutcome(). Both write to the widgets with signals blocked, so displaying a value
 * does not count as a change by the user.
 */
#include "camera_settings/SettingRow.h"

#include "camera_settings/SettingNames.h"
#include "camera_settings/SliderScale.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

// Places enough to show a value on the increment: 0.1 → 1, 1 → 0; a continuous range gets 3.
int placesFor(double increment)
{
    if (increment <= 0.0)
        return 3;
    int places = 0;
    // Tries each power of ten until the scaled increment is whole within a small tolerance, as 0.1
    // has no exact binary form. 0.25 gives 2.5, then 25, so 2 places; the search stops at 6.
    while (places < 6 && std::abs(increment * std::pow(10.0, places) - std::round(increment * std::pow(10.0, places))) > 1e-9)
        ++places;
    return places;
}

} // namespace

SettingRow::SettingRow(const CameraSetting& setting, QGridLayout& grid, int row, QWidget& owner) : QObject(&owner), setting_(setting)
{
    label_ = new QLabel(settingLabel(setting), &owner);
    grid.addWidget(label_, row, 0);
    if (setting.isChoice()) {
        choice_ = new QComboBox(&owner);
        for (const std::string& entry : setting.choices)
            choice_->addItem(entryLabel(entry));
        grid.addWidget(choice_, row, 1, 1, 2);
        // activated is emitted for the user's choice, not for setCurrentIndex(). The value sent is
        // the entry's index.
        connect(choice_, &QComboBox::activated, this, [this](int index) { Q_EMIT changed(setting_.id, index); });
    } else {
        slider_ = new QSlider(Qt::Horizontal, &owner);
        slider_->setRange(0, SliderScale::positions);
        slider_->setMinimumWidth(160);
        grid.addWidget(slider_, row, 1);
        box_ = new QDoubleSpinBox(&owner);
        // Return (or leaving the box) applies what was typed, not every digit on the way.
        box_->setKeyboardTracking(false);
        box_->setMinimumWidth(110);
        box_->setAlignment(Qt::AlignRight);
        grid.addWidget(box_, row, 2);
        // Slider and box are not connected to each other; both report through changed() and meet
        // again when the value is read back.
        connect(slider_, &QSlider::valueChanged, this,
                [this](int position) { Q_EMIT changed(setting_.id, SliderScale(setting_).value(position)); });
        connect(box_, &QDoubleSpinBox::valueChanged, this,
                [this](double value) { Q_EMIT changed(setting_.id, value); });
    }
    reason_ = new QLabel(&owner);
    reason_->setWordWrap(true);
    QPalette palette = reason_->palette();
    palette.setColor(QPalette::WindowText, QColor(170, 40, 20));
    reason_->setPalette(palette);
    reason_->hide();
    grid.addWidget(reason_, row + 1, 1, 1, 2);
    show(setting);
}

// Range, unit and value may differ, since show() can update those; the entries are filled in once,
// in the constructor.
bool SettingRow::fits(const CameraSetting& setting) const
{
    return setting.id == setting_.id && setting.choices == setting_.choices;
}

// The range goes in before the value, because the box would clamp a new value to its old limits.
// Enabling comes last, as the new setting may be locked where the old one was not.
void SettingRow::show(const CameraSetting& setting)
{
    setting_ = setting;
    label_->setText(settingLabel(setting));
    applyRange();
    showValue(setting.value);
    showReason(setting.writable ? QString() : QString::fromStdString(setting.lockReason));
    setEnabled(enabled_);
}

// Belongs after show(), which would replace the failure text with the lock reason or with nothing.
void SettingRow::showOutcome(const SettingOutcome& outcome)
{
    setting_.value = outcome.value;
    showValue(outcome.value);
    if (outcome.code == ErrorCode::None) {
        showReason(QString());
        return;
    }
    const QString why = outcome.reason.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(outcome.reason);
    showReason(QStringLiteral("設定できませんでした (%1)").arg(toInt(outcome.code)) + why);
}

// The caller's wish is remembered apart from the device's lock, so show() can combine them again.
// A locked setting keeps its label enabled while its editors are not.
void SettingRow::setEnabled(bool enabled)
{
    enabled_ = enabled;
    const bool editable = enabled && setting_.writable;
    label_->setEnabled(enabled);
    for (QWidget* w : {static_cast<QWidget*>(slider_), static_cast<QWidget*>(box_), static_cast<QWidget*>(choice_)}) {
        if (w)
            w->setEnabled(editable);
    }
}

void SettingRow::applyRange()
{
    if (!box_)
        return;
    // Narrowing the range can change the box's value, and the signal for that would write to the
    // device.
    const QSignalBlocker quietBox(box_);
    box_->setDecimals(placesFor(setting_.increment));
    box_->setRange(setting_.minimum, setting_.maximum);
    // A continuous range steps by a hundredth of itself: 0 to 24 gives 0.24.
    box_->setSingleStep(setting_.increment > 0.0 ? setting_.increment : (setting_.maximum - setting_.minimum) / 100.0);
}

void SettingRow::showValue(double value)
{
    if (choice_) {
        const QSignalBlocker quiet(choice_);
        choice_->setCurrentIndex(static_cast<int>(value));
        return;
    }
    // The slider has coarser positions than the box. Unblocked, it would report the value of its
    // nearest position and overwrite an exact one typed in the box.
    const QSignalBlocker quietSlider(slider_);
    const QSignalBlocker quietBox(box_);
    slider_->setValue(SliderScale(setting_).position(value));
    box_->setValue(value);
}

void SettingRow::showReason(const QString& reason)
{
    reason_->setText(reason);
    reason_->setVisible(!reason.isEmpty());
}

} // namespace qon
