// Formulas of the arithmetic subset (integers and decimals, + - * / and
// parentheses): parse and evaluate 10,000 of them, and evaluate one parsed
// formula again and again, against muParser on the same texts in the same
// run.

#include <benchmark/benchmark.h>

#include <muParser.h>

#include <random>
#include <string>
#include <vector>

#include "KXDocument.h"
#include "KXExpression.h"
#include "KXVariable.h"

namespace {

std::string Operand(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, 99);
  if (depth <= 0 || pick(rng) < 25) {
    if (pick(rng) < 70) return std::to_string(pick(rng));
    return std::to_string(pick(rng) % 20) + "." + std::to_string(pick(rng));
  }
  static char const ops[] = "+-*/";
  std::string left = Operand(rng, depth - 1), right = Operand(rng, depth - 1);
  if (pick(rng) < 30) right = "(" + right + ")";
  return left + ops[pick(rng) % 4] + right;
}

std::vector<std::string> const& Formulas() {
  static std::vector<std::string> const formulas = [] {
    std::mt19937 rng(20261217);
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) out.push_back(Operand(rng, 4));
    return out;
  }();
  return formulas;
}

std::vector<KXString> const& Texts() {
  static std::vector<KXString> const texts = [] {
    std::vector<KXString> out;
    for (std::string const& f : Formulas()) {
      std::u16string units(f.begin(), f.end());
      out.emplace_back(units.c_str());
    }
    return out;
  }();
  return texts;
}

// The same formula for the evaluation-only runs.
char const kOne[] = "(12.5+3)*4-7/2+(1+2)*(3+4)-5*6/2";

void BM_ParseEvaluate_KX(benchmark::State& state) {
  std::vector<KXString> const& texts = Texts();
  double sum = 0;
  for (auto _ : state) {
    for (KXString const& text : texts) {
      auto* expression = new KXExpression(KXAttribute::Double, text);  // no document: a result
      sum += expression->EvalDouble();
      delete expression;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["formulas"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ParseEvaluate_KX)->Unit(benchmark::kMillisecond);

void BM_ParseEvaluate_muParser(benchmark::State& state) {
  std::vector<std::string> const& formulas = Formulas();
  double sum = 0;
  for (auto _ : state) {
    for (std::string const& formula : formulas) {
      mu::Parser parser;
      parser.SetExpr(formula);
      sum += parser.Eval();
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParseEvaluate_muParser)->Unit(benchmark::kMillisecond);

void BM_Evaluate_KX(benchmark::State& state) {
  std::u16string units(kOne, kOne + sizeof kOne - 1);
  auto* expression = new KXExpression(KXAttribute::Double, KXString(units.c_str()));
  double sum = expression->EvalDouble();
  for (auto _ : state) sum += expression->EvalDouble();
  benchmark::DoNotOptimize(sum);
  delete expression;
}
BENCHMARK(BM_Evaluate_KX);

void BM_Evaluate_muParser(benchmark::State& state) {
  mu::Parser parser;
  parser.SetExpr(kOne);
  double sum = parser.Eval();
  for (auto _ : state) sum += parser.Eval();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Evaluate_muParser);

// A formula that reads a variable, which changes between evaluations.
void BM_EvaluateVariable_KX(benchmark::State& state) {
  if (KXSpecification::ReadDataModel()) state.SkipWithError("ReadDataModel failed");
  auto* document = new KXDocument;
  KXDocument::SetCurrentDocument(R<KXDocument>(document));
  auto* a = new KXVariable(KXAttribute::Double);
  a->SetID(u"a");
  auto* expression = new KXExpression(KXAttribute::Double, KXString(u"(a*2+1)/(a+3)"));
  double sum = 0, value = 0;
  for (auto _ : state) {
    a->SetValue(value += 1, 0);
    sum += expression->EvalDouble();
  }
  benchmark::DoNotOptimize(sum);
  delete expression;
  delete a;
  KXDocument::SetCurrentDocument(R<KXDocument>());
  delete document;
}
BENCHMARK(BM_EvaluateVariable_KX);

void BM_EvaluateVariable_muParser(benchmark::State& state) {
  double a = 0;
  mu::Parser parser;
  parser.DefineVar("a", &a);
  parser.SetExpr("(a*2+1)/(a+3)");
  double sum = 0;
  for (auto _ : state) {
    a += 1;
    sum += parser.Eval();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EvaluateVariable_muParser);

}  // namespace
