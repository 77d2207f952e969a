#pragma once

#include <optional>

#include <QHash>
#include <QString>

// TO_CHAR of a number by an Oracle number format model (999,990.00, S9999,
// 999MI, 999PR, B999, 99V99, 9.99EEEE, XXXX, RN, TM, FM…), in the AMERICA
// territory's separators and currency.
namespace sirol::sim {

// The separators and currency symbols a format model's D, G, L, C and U show.
struct NumericNls {
    QChar decimal = u'.';
    QChar group = u',';
    QString currency = QStringLiteral("$");
    QString isoCurrency = QStringLiteral("USD");
    QString dualCurrency = QStringLiteral("$");
};

// The settings of an nlsparam argument, by name upper-cased; nothing when it
// is not of the form NAME = 'value' | word ....
std::optional<QHash<QString, QString>> readNlsParameters(const QString& text);

// The settings of an nlsparam argument such as
// NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'EUR'; nothing when it is not
// a valid one (ORA-12702).
std::optional<NumericNls> readNumericNls(const QString& text);

// The formatted text, or nothing when the model is not a valid one (ORA-01481).
// `plain` is the number's own text form, used by the TM (text minimum) models.
std::optional<QString> formatNumberModel(double value, const QString& plain, QString format, const NumericNls& nls = {});

// TO_NUMBER of a text by a number format model: the text must fit the model
// (signs, brackets, currency and separators where it puts them, no more digits
// than it has places); nothing when it does not (ORA-01722).
std::optional<double> readNumberModel(const QString& text, QString format, const NumericNls& nls = {});

}  // namespace sirol::sim
