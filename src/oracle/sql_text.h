#pragma once

#include <vector>

#include <QString>

#include "common/db/driver.h"

namespace sirol::oracle {

struct Placeholders {
    QString sql;    // the text with each "?" marker written as :1, :2, ...
    int count = 0;  // bind positions in the text: the markers and any :name already there
};

// Oracle has no "?" markers. They are numbered in order; literals, quoted
// identifiers and comments are left as they are.
Placeholders numberMarkers(const QString& sql);

// The anonymous block that calls a stored procedure with every parameter
// by position: "BEGIN name(:1, :2); END;", or "BEGIN :1 := name(:2); END;"
// when the first parameter is the return value. The name may be qualified
// ("owner.package.procedure", parts plain or in double quotes); any other
// text is refused with a DbError, since it goes into the statement.
QString procedureBlock(const QString& name, const std::vector<db::BoundParam>& params);

}  // namespace sirol::oracle
