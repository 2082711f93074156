// What the receipt benchmarks share: a request per receipt number, and the median.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "model/request_model.h"

namespace kestrune::bench {

// Five item lines for buyer "客戶<n>", dated 2025-01-04, into "C:/Kestrune/免用統一發票收據/".
inline channels::ReceiptRequest request_number(int n) {
    using channels::WholeNumber;
    channels::ReceiptRequest request;
    request.set("版本", std::string("正式版"));
    request.set("買受人", "客戶" + std::to_string(n));
    request.set("買受人統一編號", std::string("24536806"));
    request.set("品名", std::vector<std::string>{"毛巾", "肥皂", "牙刷", "洗髮精", "拖鞋"});
    // The three lists pair up by index, so they must stay the same length. Only the last quantity
    // follows n: the lines come to 300 + 350 + 120 + 280 + 99n, which is 1149 for receipt 1 and
    // 3030 for receipt 20.
    request.set("數量", std::vector<WholeNumber>{{"2"}, {"10"}, {"3"}, {"1"}, {std::to_string(n)}});
    request.set("單件價格", std::vector<WholeNumber>{{"150"}, {"35"}, {"40"}, {"280"}, {"99"}});
    request.set("存檔路徑", std::string("C:/Kestrune/免用統一發票收據/"));
    request.set("顯示免用統一發票章", true);
    request.set("顯示負責人章", true);
    request.set("顯示日期", true);
    request.set("年", WholeNumber{"2025"});
    request.set("月", WholeNumber{"1"});
    request.set("日", WholeNumber{"4"});
    return request;
}

// Takes its own copy, so sorting leaves the caller's round order alone. Needs at least one value.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace kestrune::bench
