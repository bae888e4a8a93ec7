// What the reader tests share: reading a fixture file as the import command reads a
// statement file, a stand-in for the user's answers to the QIF questions, and a plain-text
// rendering of statements that fixture files hold as their expected result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/readers/qif_reader.h"
#include "import/readers/statement.h"

namespace velmora::testing {

// The file's text as the command would see it (decoded to UTF-8 by DecodeStatementText).
std::string ReadStatementFile(const std::string& path);

// Answers every question the same way and writes down what was asked.
class RecordingQuestions : public QIFFormatQuestions {
 public:
  std::optional<long> date_answer = qdfEuropean;
  std::optional<long> amount_answer = qafPeriodDecimal;
  std::vector<std::string> asked;

  std::optional<long> AskDateOrder(const ImportedTransaction& sample) override;
  std::optional<long> AskAmountFormat(const ImportedTransaction& sample) override;
};

std::string DateText(long serial);
std::string DescribeStatement(const ImportedStatement& statement);

// Reads the file with the reader its extension names (.ofx or .qif) and describes what
// comes out: the questions asked, the statements, or the error raised.
std::string DescribeFile(const std::string& path);

}  // namespace velmora::testing
