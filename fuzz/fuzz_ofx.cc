// An OFX statement file's bytes, decoded as the command decodes them: the reader either
// hands back statements or raises the reader's own error, nothing else.
#include <cstdint>
#include <string>

#include "foundation/errors.h"
#include "import/readers/ofx_reader.h"
#include "import/readers/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::string text = velmora::DecodeStatementText(std::string(reinterpret_cast<const char*>(data), size));
    velmora::CreateXMLFromOFX(text);
    velmora::ReadXMLStatement(text);
  } catch (const velmora::AccountsError&) {
  }
  return 0;
}
