#pragma once

#include <QVariant>

#include <functional>

class QObject;
class QWidget;

// The value editors of custom fields by type code, shared by the event editor's rows and the
// definitions dialog's default value: text, floating-point number, check box, date and time.
namespace customfieldeditors {

// A new editor owned by `parent`; throws "No editor for type " and the code for another code.
QWidget* create(int typeCode, QWidget* parent);
// A value the editor cannot show leaves it empty.
void setValue(QWidget* editor, int typeCode, const QVariant& value);
// Null for an empty editor.
QVariant value(const QWidget* editor, int typeCode);
// Calls `changed` at every change of the editor's value.
void watch(QWidget* editor, QObject* context, const std::function<void()>& changed);

}  // namespace customfieldeditors
