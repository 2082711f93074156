/*
 * Finds receipt options by name, gives them their starting values for a given day, and writes a
 * single value as text.
 */
#include <stdexcept>

#include "model/gui.h"

namespace kestrune::window {

OptionValue& OptionMap::at(const QString& key) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    throw std::out_of_range("no receipt option named \"" + key.toStdString() + "\"");
}

// The cast only shares the search: the non-const at changes nothing itself, and the result goes
// out as const again.
const OptionValue& OptionMap::at(const QString& key) const {
    return const_cast<OptionMap*>(this)->at(key);
}

// The date parts are widened to long long because option_text and receipt_date ask the variant for
// exactly that type.
Parameters::Parameters(QDate today)
    : parameters({{"顯示免用統一發票章", false},
                  {"顯示負責人章", false},
                  {"顯示日期", true},
                  {"年", static_cast<long long>(today.year())},
                  {"月", static_cast<long long>(today.month())},
                  {"日", static_cast<long long>(today.day())}}) {}

QString option_text(const OptionValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag ? "True" : "False";
    }
    return QString::number(std::get<long long>(value));
}

}  // namespace kestrune::window
