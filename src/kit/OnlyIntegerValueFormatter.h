#pragma once

#include <QValidator>

// Number formatters for fields that must hold a whole number: an edit is allowed only when the text
// stays empty or one 32-bit integer (white space around it, an optional sign). Digit strings beyond
// the 32-bit range are refused, so the export's frame rate, size and bit rate never overflow.
class OnlyIntegerValueFormatter : public QValidator {
    Q_OBJECT
public:
    explicit OnlyIntegerValueFormatter(QObject* parent = nullptr) : QValidator(parent) {}

    virtual bool isPartialStringValid(const QString& partial) const;
    State validate(QString& input, int& pos) const override;

    // Reads one 32-bit integer from the start (leading white space skipped, optional sign) and
    // answers true when only white space follows it.
    static bool scansWholeInt32(const QString& s);
};

// The same, and a lone "-" is allowed so that typing a negative number can begin.
class OnlyIntegerValueHaveMinusFormatter : public OnlyIntegerValueFormatter {
    Q_OBJECT
public:
    explicit OnlyIntegerValueHaveMinusFormatter(QObject* parent = nullptr) : OnlyIntegerValueFormatter(parent) {}
    bool isPartialStringValid(const QString& partial) const override;
};
