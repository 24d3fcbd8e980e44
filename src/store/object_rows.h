#pragma once
// What the readers (objects.cpp) and the writers (object_writes.cpp) of the objects' rows share.
#include "store/paths.h"
#include "store/sqlite.h"

namespace tv::store {

// Opens the main database and begins the operation's transaction; false when either fails.
bool BeginMainDatabase(const DataPaths& paths, Connection& db, Transaction& tx);

// A main database of version 7 made before the rules were a choice has no ObjFuelRules: all its
// objects have the default rules until one stores the earlier ones.
Probe FuelRulesTable(Connection& db);

}  // namespace tv::store
