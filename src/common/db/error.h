#pragma once

#include <QString>

#include "common/error.h"

namespace sirol::db {

// A failure of the database layer. The description is what the user is shown;
// for server errors it begins with the server's "ORA-nnnnn: " text.
class DbError : public Error {
public:
    explicit DbError(const QString& description, int oraCode = 0);
    int oraCode() const { return oraCode_; }  // 0 when not a server error

    // "ORA-00942: table or view does not exist" from 942 and the message.
    static DbError ora(int code, const QString& message);

private:
    int oraCode_;
};

}  // namespace sirol::db
