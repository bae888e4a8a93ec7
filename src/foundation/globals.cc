#include "foundation/globals.h"

namespace velmora {

// The month names are in place before start-up fills them again, so that the period
// conversions work in code that runs without a started add-in (tests, tools).
std::array<std::string, 12> gsMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
long glSortAccountCount = 0;
long glSortOptions = 0;
bool gbToolbarHideRequested = false;
bool gbToolbarHidden = false;
std::string gsCalculatedBook;
bool gbReady = false;
bool gbHyperlinksRemoved = false;
bool gbRehookClipboardKeys = false;
long glSheetType = shtNone;
bool gbExcel12 = true;
std::string gsAddinPath;
std::string gsBookTemplate;
std::string gsBreakdownTemplate;
platform::SystemServices gSystem;
long glExcelHwnd = 0;
std::vector<TSheetTypeInfo> gaSheetTypes;
std::vector<TCommandInfo> gaCommands;

}  // namespace velmora
