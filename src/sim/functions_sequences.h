#pragma once

// NEXTVAL and CURRVAL of the demo instance's sequences, as the SQL
// functions ORA_NEXTVAL(owner, name) and ORA_CURRVAL(owner, name).
namespace sirol::sim {

struct Connection;

// Registers both on the connection's handle; they keep the session's
// CURRVAL values in the connection.
void registerSequenceFunctions(Connection& c);

}  // namespace sirol::sim
