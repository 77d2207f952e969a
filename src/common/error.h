#pragma once

#include <QString>
#include <stdexcept>

namespace sirol {

// A failure outside the database layer (files, tree keys). The description is
// what a handler shows the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& description() const { return description_; }

private:
    QString description_;
};

// What a handler shows for a failure: the description of the program's own
// errors (the database's included), else the library's text.
inline QString describe(const std::exception& e)
{
    if (const auto* err = dynamic_cast<const Error*>(&e)) return err->description();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace sirol
