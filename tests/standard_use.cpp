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
    a.emplace_back(2, 'x');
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
