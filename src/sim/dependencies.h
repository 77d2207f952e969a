#pragma once

// ALL_DEPENDENCIES, with its DBA_ and USER_ forms: what each view, synonym,
// trigger and stored program rests on, as far as its text tells: the
// tables, views, sequences, synonyms and programs it names, SYS.STANDARD
// for PL/SQL, and the package a body belongs to.
namespace sirol::sim {

struct Connection;
struct DictionaryView;

// Registers the table the view reads on the session's handle; before the
// session's views are made.
void registerDependencies(Connection& c);

// The ALL_ view, limited like the others to what the login may reach.
DictionaryView dependencyView();

}  // namespace sirol::sim
