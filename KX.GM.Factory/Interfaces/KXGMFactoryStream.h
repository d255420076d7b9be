#pragma once
// Number readers of the kernel XML: the attribute values of a document that
// KXGMFactory::UnStream loads are outside data, so a value that is not a
// finite number, or a list of more than KXReadListDoubleMax values, is
// refused with an error rather than handed to the geometry.

#include "KXTList.h"
#include "KXXmlDom.h"

/// The most values KXReadListDouble takes from one attribute.
constexpr int KXReadListDoubleMax = 1000000;

/// Reads a point of n = 2 or 3 comma-separated numbers from the attribute
/// key. b is set to -999 first. For n = 3, a, b and c are the numbers before
/// the first comma, between the first two and after the second; for n = 2, a
/// is the number before the comma and b = c the number after it. 0, or 1 with
/// "KXReadDouble.Error" when the attribute is empty or absent, n is another
/// value, the commas do not fit n, or a number is not finite; a, b and c then
/// keep what they held.
[[nodiscard]] int KXReadDouble(KXXmlDom const& element, KXString const& key, double& a, double& b, double& c,
                               int n);

/// Reads a comma-terminated list of numbers from the attribute key: each run
/// of text ending with a comma gives one number, text after the last comma is
/// ignored. The list is emptied first. 0, or 1 with "KXReadListDouble.Error"
/// (the list empty) when the attribute is empty or absent, holds more than
/// KXReadListDoubleMax values or a number that is not finite.
[[nodiscard]] int KXReadListDouble(KXXmlDom const& element, KXString const& key, KXTList<double>& list);

/// A single number of the attribute (KXString::ToDouble: 0 when absent or
/// not a number): 0, or 1 with "KXReadDouble.Error" when it is not finite
/// (value unchanged).
[[nodiscard]] int KXReadOneDouble(KXXmlDom const& element, KXString const& key, double& value);
