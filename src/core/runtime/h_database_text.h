// The settings database as text, for the host's control FIFO and the tests.
// Apart from core/runtime/h_database.h so that the many files that include that
// header do not each parse <string>.
#pragma once

#include <string>

// Every item that holds a value, one line each in key order, taken under one
// hold of the lock: "KEY TYPE VALUE", the type by its DATA_TYPE name, the
// value as stored (floats "%.9g", pointers in hex) or "invalid".
std::string db_items_text(void);
