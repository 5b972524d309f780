#pragma once

#include "imaging/controls/CameraSettings.h"

#include <QObject>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace qon {

// One setting in the settings window: its name, a slider and a number box (or a list for a
// choice), and a line for why the device kept another value or locks it. It shows what the
// device reads back, never what was typed.
class SettingRow final : public QObject {
    Q_OBJECT
public:
    // Takes the grid's rows `row` and `row + 1`.
    SettingRow(const CameraSetting& setting, QGridLayout& grid, int row, QWidget& owner);

    SettingId id() const { return setting_.id; }
    // Whether the row can show `setting` as it is (the same kind and entries).
    bool fits(const CameraSetting& setting) const;
    void show(const CameraSetting& setting);
    // After a set: the read-back, and the reason when the device did not take the value.
    void showOutcome(const SettingOutcome& outcome);
    void setEnabled(bool enabled);
    // The number box, for the keyboard focus; null for a choice.
    QDoubleSpinBox* numberBox() const { return box_; }

Q_SIGNALS:
    void changed(qon::SettingId id, double value);

private:
    void showValue(double value);
    void showReason(const QString& reason);
    void applyRange();

    CameraSetting setting_;
    QLabel* label_ = nullptr;
    QSlider* slider_ = nullptr;
    QDoubleSpinBox* box_ = nullptr;
    QComboBox* choice_ = nullptr;
    QLabel* reason_ = nullptr;
    bool enabled_ = true;
};

} // namespace qon
