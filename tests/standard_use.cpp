// SPDX-License-Identifier: MIT
// Compiled on its own under every standard from C++11 on: the container members
// and the calls that generic code makes, with no overload ambiguous.
#include <DnsArray.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>
#if __cplusplus >= 201703L
#include <string_view>
#endif

bool standardUse(DnsArray& a, const DnsArray& constant, const std::vector<std::string>& v) {
    std::copy(v.begin(), v.end(), std::back_inserter(a));
    std::copy(v.begin(), v.end(), std::inserter(a, a.begin()));
    a.erase(std::remove(a.begin(), a.end(), ""), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    a.emplace_back(std::size_t{2}, 'x');
    a.emplace_back("y");
    a.insert(a.end(), std::string("z"));
    const std::string s = "s";
    a.push_back(s);
    a.push_back(std::string("t"));
    a.push_back("u");
    a.add("w");
    a.add(s);
    a.remove("u");
    a.remove(s);
    DnsArray b = a;
    a.swap(b);
    using std::swap;
    swap(a, b);
    bool found = a.isPresent("x") && a.isPresent(s) && constant.isPresent("x") && constant.isPresent(s);
#if __cplusplus >= 201703L
    const std::string_view sv = "x";
    a.add(sv);
    a.push_back(sv);
    found = found && a.isPresent(sv) && constant.isPresent(sv);
    a.remove(sv);
#endif
    return found && a.front() == constant.back() && a.removeDuplicates() == 0;
}

// Each form of the reading, statement and edit members, with and without its
// optional arguments, resolves to one overload.
std::size_t everyForm(DnsArray& a, const std::string& text, const std::string& path) {
    const DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
    const DnsArray::StatementRules limits(rules);
    const DnsArray::Edits edits;
    DnsArray::Finding first;
    std::vector<DnsArray::Finding> findings;
    std::size_t n = DnsArray::firstUnwritable("a") + DnsArray::firstUnwritable("a", 1) +
                    DnsArray::firstUnwritable(text) + DnsArray::firstUnwritable(text, rules) +
                    DnsArray::firstUnwritable(text.data(), text.size(), rules);
    n += a.readStrict(text, rules) + a.readStrict(text, rules, &first) +
         a.readStrict(text, rules, &first, DnsArray::Finding::quote) +
         a.readStrict(text.data(), text.size(), rules) +
         a.readStrict(text.data(), text.size(), rules, &first) +
         a.readStrict(text.data(), text.size(), rules, nullptr, 0);
    n += a.readChecked(text, rules).size() + a.readChecked(text, DnsArray::CheckRules(rules, 1)).size();
    n += a.readList(text, path).places.size() + a.readList(text, path, limits).places.size() +
         a.readList(text.data(), text.size(), path.data(), path.size()).places.size();
    n += DnsArray::listPaths(text).size() + DnsArray::listPaths(text, &findings).size() +
         DnsArray::listPaths(text, nullptr, limits).size() +
         DnsArray::listPaths(text.data(), text.size()).size();
    n += DnsArray::editList(text, rules, edits).text.size() +
         DnsArray::editAt(text, path, edits).text.size() +
         DnsArray::editAt(text, path, edits, limits).text.size() +
         DnsArray::editAt(text.data(), text.size(), path.data(), path.size(), edits).text.size();
    return n;
}
