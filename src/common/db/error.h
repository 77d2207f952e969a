#pragma once

#include <QString>
#include <stdexcept>

namespace sirol::db {

// A failure of the database layer. The description is what the user is shown;
// for server errors it begins with the server's "ORA-nnnnn: " text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& description, int oraCode = 0);
    const QString& description() const { return description_; }
    int oraCode() const { return oraCode_; }  // 0 when not a server error

    // "ORA-00942: table or view does not exist" from 942 and the message.
    static DbError ora(int code, const QString& message);

private:
    QString description_;
    int oraCode_;
};

}  // namespace sirol::db
