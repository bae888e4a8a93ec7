#include "host/command_bar_table.h"

// The table's records and constants are all in the header.
