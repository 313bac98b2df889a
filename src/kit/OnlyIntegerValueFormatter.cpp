/*
 * Decides whether typed text may stand in the field by walking it once: white space, an optional
 * sign, digits, white space, end. validate() hands the decision to the virtual
 * isPartialStringValid(), so the subclass widens the rule by overriding that alone.
 */
#include "kit/OnlyIntegerValueFormatter.h"

#include <cstdint>
#include <limits>

bool OnlyIntegerValueFormatter::scansWholeInt32(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < n && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    // The negative side reaches one further: "-2147483648" passes while "2147483648" is refused.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    const qsizetype firstDigit = i;
    while (i < n && s.at(i) >= u'0' && s.at(i) <= u'9') {
        value = value * 10 + (s.at(i).unicode() - u'0');
        // Tested after each digit, so value stays far inside 64 bits however long the input is.
        if (value > limit) {
            return false;
        }
        ++i;
    }
    if (i == firstDigit) {
        return false;
    }
    while (i < n && s.at(i).isSpace()) {
        ++i;
    }
    return i == n;
}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString& partial) const {
    return partial.isEmpty() || scansWholeInt32(partial);
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int&) const {
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

bool OnlyIntegerValueHaveMinusFormatter::isPartialStringValid(const QString& partial) const {
    return partial == QStringLiteral("-") || OnlyIntegerValueFormatter::isPartialStringValid(partial);
}
