/*
 * Creates, fills, reads and watches the value editors of custom fields. create picks a widget
 * class by type code, and setValue and value cast the widget back to the class that belongs to
 * that code, so they must be given the code the editor was created with. Each editor shows "empty"
 * in its own way: no text, a cleared spin box, an unticked box, a null date, or midnight shown
 * blank. watch picks the change signal by the widget's actual class, not by type code.
 */
#include "customfieldeditors.h"

#include "data/customfieldsmanager.h"
#include "platform/db/errors.h"
#include "platform/ui/datebox.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTimeEdit>

#include <cfloat>

namespace customfieldeditors {

QWidget* create(int typeCode, QWidget* parent) {
    switch (typeCode) {
        case CustomFieldsManager::Text:
            return new QLineEdit(parent);
        case CustomFieldsManager::Number: {
            auto* spin = new QDoubleSpinBox(parent);
            // The full double range means no stored number is clamped. With four decimals, values
            // are rounded when set; for example, 1.23456 becomes 1.2346.
            spin->setRange(-DBL_MAX, DBL_MAX);
            spin->setDecimals(4);
            return spin;
        }
        case CustomFieldsManager::YesNo:
            return new QCheckBox(parent);
        case CustomFieldsManager::Date:
            return new ui::DateBox(parent);
        case CustomFieldsManager::Time: {
            auto* time = new QTimeEdit(parent);
            time->setDisplayFormat(QStringLiteral("HH:mm"));
            // Midnight stands for no time: the box is then shown empty.
            time->setSpecialValueText(QStringLiteral(" "));
            return time;
        }
        default:
            throw AgendixError(QStringLiteral("No editor for type %1").arg(typeCode));
    }
}

void setValue(QWidget* editor, int typeCode, const QVariant& value) {
    // A null or invalid variant counts as empty for every type.
    const bool empty = value.isNull() || !value.isValid();
    switch (typeCode) {
        case CustomFieldsManager::Text:
            static_cast<QLineEdit*>(editor)->setText(empty ? QString() : value.toString());
            return;
        case CustomFieldsManager::Number: {
            auto* spin = static_cast<QDoubleSpinBox*>(editor);
            bool ok = false;
            // ok stays false when the value is empty, and it is also false for text such as "abc".
            // Both cases clear the box.
            const double number = empty ? 0.0 : value.toDouble(&ok);
            if (ok)
                spin->setValue(number);
            else
                spin->clear();
            return;
        }
        case CustomFieldsManager::YesNo:
            // An empty value is shown unticked, so reading the editor back gives false, not null.
            static_cast<QCheckBox*>(editor)->setChecked(!empty && value.toBool());
            return;
        case CustomFieldsManager::Date: {
            // A value stored as a date-time falls back to its date part.
            QDate date = empty ? QDate() : value.toDate();
            if (!empty && !date.isValid())
                date = value.toDateTime().date();
            static_cast<ui::DateBox*>(editor)->setDate(date);
            return;
        }
        case CustomFieldsManager::Time: {
            auto* edit = static_cast<QTimeEdit*>(editor);
            // As for dates, a date-time falls back to its time part. A time that is still invalid
            // is shown as the minimum time, which the special value text leaves blank.
            QTime time = empty ? QTime() : value.toTime();
            if (!empty && !time.isValid())
                time = value.toDateTime().time();
            edit->setTime(time.isValid() ? time : edit->minimumTime());
            return;
        }
        default:
            return;
    }
}

QVariant value(const QWidget* editor, int typeCode) {
    switch (typeCode) {
        case CustomFieldsManager::Text:
            return static_cast<const QLineEdit*>(editor)->text();
        case CustomFieldsManager::Number: {
            auto* spin = static_cast<const QDoubleSpinBox*>(editor);
            // A cleared box has empty clean text and reads as null.
            return spin->cleanText().isEmpty() ? QVariant() : QVariant(spin->value());
        }
        case CustomFieldsManager::YesNo:
            return static_cast<const QCheckBox*>(editor)->isChecked();
        case CustomFieldsManager::Date: {
            auto* edit = static_cast<const ui::DateBox*>(editor);
            // Text that the box does not accept is refused with an error that quotes the trimmed
            // text, instead of being stored as empty.
            if (!edit->hasAcceptableInput())
                throw AgendixError(QStringLiteral("\"%1\" is not a date.")
                                       .arg(edit->lineEdit()->text().trimmed()));
            // The typed text is parsed with the box's locale and today's date. An invalid result
            // is stored as null.
            const QDate date =
                ui::DateBox::parse(edit->lineEdit()->text(), edit->locale(), QDate::currentDate());
            return date.isValid() ? QVariant(date) : QVariant();
        }
        case CustomFieldsManager::Time: {
            auto* edit = static_cast<const QTimeEdit*>(editor);
            // The minimum time reads as null, so a real 00:00 is stored as no time.
            return edit->time() == edit->minimumTime() ? QVariant() : QVariant(edit->time());
        }
        default:
            return {};
    }
}

// A QTimeEdit is a QDateTimeEdit, so the time editor is caught by the last branch. A widget of any
// other class gets no connection.
void watch(QWidget* editor, QObject* context, const std::function<void()>& changed) {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        QObject::connect(line, &QLineEdit::textChanged, context, changed);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        QObject::connect(spin, &QDoubleSpinBox::textChanged, context, changed);
    else if (auto* check = qobject_cast<QCheckBox*>(editor))
        QObject::connect(check, &QCheckBox::toggled, context, changed);
    else if (auto* date = qobject_cast<ui::DateBox*>(editor)) {
        // Typing counts before it is read, so that text which is no date is refused, not
        // dropped.
        QObject::connect(date, &ui::DateBox::dateChanged, context, changed);
        // textEdited fires only on typing, not when setValue sets the date.
        QObject::connect(date->lineEdit(), &QLineEdit::textEdited, context, changed);
    } else if (auto* dateTime = qobject_cast<QDateTimeEdit*>(editor))
        QObject::connect(dateTime, &QDateTimeEdit::dateTimeChanged, context, changed);
}

}  // namespace customfieldeditors
