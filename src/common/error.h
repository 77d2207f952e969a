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

}  // namespace sirol
