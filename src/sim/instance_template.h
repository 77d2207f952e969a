#pragma once

#include <QString>

// A ready-made new instance of the default seed, built with the program: a
// first start copies its files instead of running the seed, and gets the
// same instance, its own creation time in place of the placeholder one.
namespace sirol::sim {

class Instance;

// The folder of the program's template; empty (the default) for none.
void setInstanceTemplate(const QString& folder);

// Builds a template in a folder that is not there yet: the default seed run
// with every creation time at the placeholder. Throws DbError.
void buildInstanceTemplate(const QString& folder);

// Fills a new instance folder from the template when the template was made
// from this seed and no dictionary or schema file is there yet; returns
// whether it did. Each schema is copied under its marker and the dictionary
// comes in last under its own name, so a copy stopped half-way is rebuilt
// from the seed. Throws DbError.
bool copyTemplate(const Instance& instance, const QString& seedText);

}  // namespace sirol::sim
