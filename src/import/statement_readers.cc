/*
 * Serves the Load Bank Statement command. ReadStatementFile reads a file under a size cap and
 * decodes it to UTF-8 text. The OFX procedures turn that text into XML and then into one statement
 * per account, and the QIF procedure reads it into a single statement. Each reader call runs
 * inside RunInErrorFrame under its module and procedure name.
 */
#include "import/statement_readers.h"

#include <utility>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "import/FFormatConfirmation.h"
#include "import/load_statement.h"
#include "import/readers/ofx_reader.h"
#include "import/readers/qif_reader.h"
#include "import/readers/statement_text.h"
#include "platform/system/files.h"

namespace velmora {

namespace {
constexpr const char* kOFXModule = "MOFXParser";
constexpr const char* kQIFModule = "MQIFParser";
// No bank writes a statement this large; reading one whole would only exhaust memory.
constexpr size_t kMaxStatementBytes = size_t{256} << 20;
}  // namespace

void ReadStatementFile(const std::string& sFileName, std::string& sText) {
  // The cap is 256 << 20 = 268,435,456 bytes. Passing it to ReadRegularFile means an oversized
  // file, or one that is no regular file, comes back as an outcome rather than as bytes in memory.
  platform::RegularFileRead file = platform::ReadRegularFile(sFileName, kMaxStatementBytes);
  switch (file.outcome) {
    case platform::RegularFileRead::Outcome::kNotRegular:
      Raise(glUSER_ERROR, "'" + sFileName + "' is not a file that can hold a bank statement.");
    case platform::RegularFileRead::Outcome::kTooLarge:
      Raise(glUSER_ERROR, "'" + sFileName + "' is larger than 256 MB, too large for a bank statement.");
    case platform::RegularFileRead::Outcome::kRead: break;
  }
  sText = DecodeStatementText(std::move(file.bytes));
}

bool bCreateXMLFromOFX(std::string& sText) {
  return RunInErrorFrame(kOFXModule, "bCreateXMLFromOFX", false, [&] { CreateXMLFromOFX(sText); });
}

bool bReadXMLStatement(std::string sText, CollectionPtr<CBankStatement>& colStatements) {
  // The collection is replaced before the frame runs, so after a failure the caller never sees its
  // old collection. The range-for gets every statement from ReadXMLStatement before the first one
  // is added.
  colStatements = NewCollection<CBankStatement>();
  return RunInErrorFrame(kOFXModule, "bReadXMLStatement", false, [&] {
    for (ImportedStatement& udt : ReadXMLStatement(std::move(sText)))
      colStatements->Add(NewBankStatement(std::move(udt)));
  });
}

bool bReadQIFStatement(const std::string& sText, std::shared_ptr<CBankStatement>& clsStatement) {
  return RunInErrorFrame(kQIFModule, "bReadQIFStatement", false, [&] {
    QIFFormatDialog questions;
    // clsStatement is assigned only once ReadQIFStatement has returned, and the dialog that asks
    // the open questions lives only for this read.
    clsStatement = NewBankStatement(ReadQIFStatement(sText, questions));
  });
}

bool QIFFormatDialog::bConfirmDate(bool bDates, const ImportedTransaction& clsSample,
                                   const std::function<void(long)>& fnReread) {
  return RunInErrorFrame(kQIFModule, "bConfirmDate", false,
                         [&] { QIFFormatQuestions::bConfirmDate(bDates, clsSample, fnReread); });
}

}  // namespace velmora
