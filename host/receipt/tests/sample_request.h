// A receipt request as the window sends it, for tests to start from and change.
#pragma once

#include <string>
#include <vector>

#include "model/request_model.h"

namespace kestrune::receipt::testing {

inline std::vector<channels::WholeNumber> numbers(std::initializer_list<const char*> decimals) {
    std::vector<channels::WholeNumber> out;
    for (const char* decimal : decimals) {
        out.push_back({decimal});
    }
    return out;
}

// 王小明, three items (蘋果 3 x 10, 香蕉 12 x 25, 西瓜禮盒 2 x 1200: total 2730), both stamps on,
// date shown: 2025-01-04 (民國 114 年 1 月 4 日), output folder "C:/Kestrune/免用統一發票收據/".
inline channels::ReceiptRequest sample_request() {
    channels::ReceiptRequest request;
    request.set("版本", std::string("正式版"));
    request.set("買受人", std::string("王小明"));
    request.set("買受人統一編號", std::string("24536806"));
    request.set("品名", std::vector<std::string>{"蘋果", "香蕉", "西瓜禮盒"});
    request.set("數量", numbers({"3", "12", "2"}));
    request.set("單件價格", numbers({"10", "25", "1200"}));
    request.set("存檔路徑", std::string("C:/Kestrune/免用統一發票收據/"));
    request.set("顯示免用統一發票章", true);
    request.set("顯示負責人章", true);
    request.set("顯示日期", true);
    request.set("年", channels::WholeNumber{"2025"});
    request.set("月", channels::WholeNumber{"1"});
    request.set("日", channels::WholeNumber{"4"});
    return request;
}

}  // namespace kestrune::receipt::testing
