#pragma once

// The guard on user statements of a demo session: SQLite's authorizer keeps
// them inside the login's rights and schema.
namespace sirol::sim {

struct Connection;

// Installs the guard on the connection's handle; it applies while the
// connection is guarded (see Unguarded).
void installAuthorizer(Connection& c);

}  // namespace sirol::sim
