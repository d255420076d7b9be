// expr-eval: formulas from standard input evaluated in one scratch document.

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "KXDocument.h"
#include "KXError.h"
#include "KXExpression.h"
#include "KXMathFactory.h"
#include "KXProbe.h"

using namespace KXProbe;

namespace {

std::string Number(double value) {
  if (std::isnan(value)) return "nan";
  return Shortest(value);
}

/// The first error key recorded since the list was cleared, or "-".
std::string FirstKey(std::string const& kept) {
  if (kept != "-") return kept;
  KXError const& error = KXError::GetLastError();
  return error.GetCount() ? std::string(error[0].key) : std::string("-");
}

// expr-eval: each line "[ID<TAB>]TEXT" of standard input becomes a new
// double formula of one scratch document (the named constants known), alive
// until the end, so that later lines may name earlier ones in brackets.
// Prints per line "DOUBLE<TAB>STRING<TAB>KEY": EvalDouble in shortest form,
// EvalString escaped, and the first error key of the two calls or "-".
KXProbeVerb exprEval("expr-eval", "< LINES", 0, [](std::vector<std::string> const&) {
  if (KXSpecification::ReadDataModel()) return 1;
  KXMathFactory::Initialize();
  auto* document = new KXDocument;
  R<KXDocument> previous = KXDocument::GetCurrentDocument();
  KXDocument::SetCurrentDocument(R<KXDocument>(document));
  std::vector<KXExpression*> made;
  std::istringstream input(ReadStdin());
  std::string line, out;
  while (std::getline(input, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    auto* expression = new KXExpression(KXAttribute::Double, Arg(tab == std::string::npos ? line : line.substr(tab + 1)));
    if (tab != std::string::npos) expression->SetID(Arg(line.substr(0, tab)));
    made.push_back(expression);
    std::string key = "-";
    KXError::GetLastError().Clear();
    double const number = expression->EvalDouble();
    key = FirstKey(key);
    KXError::GetLastError().Clear();
    KXString const text = expression->EvalString();
    key = FirstKey(key);
    KXError::GetLastError().Clear();
    out += Number(number) + "\t" + Escaped(text) + "\t" + key + "\n";
    if (out.size() > 65536) {
      WriteStdout(out);
      out.clear();
    }
  }
  WriteStdout(out);
  for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
  // What the brackets made (paths of names the document lacked).
  std::vector<R<KXSpecification>> left;
  for (KXInteger i = 0; i < document->GetObjects().GetCount(); ++i) left.push_back(document->GetObjects().At(i));
  for (auto it = left.rbegin(); it != left.rend(); ++it)
    if (KXSpecification* spec = it->Get()) delete spec;
  KXDocument::SetCurrentDocument(previous);
  delete document;
  return 0;
});

}  // namespace
