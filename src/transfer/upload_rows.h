#pragma once
// The rows a cluster upload refuses: folder paths refused before sending,
// and the rows the platform's validation answer reports.
#include <cstdint>
#include <string>
#include <vector>

#include "jsonv/value.h"

namespace transfer {

// One refused path or table row.
struct UploadFailedItem {
  int64_t item_index = 0;  // 1-based position, or the platform's row number
  std::string file_path;
  int business_code = 0;
  std::string message;
  std::string hint;

  // {item_index, file_path, business_code, message, hint}, in this order.
  jsonv::Value ToJSON() const;
};

// The refused rows of the platform's row-validation answer (the `data` of
// upload/cluster/editOther and upload/cluster/fastq). The list is the
// answer's `data` when it is a list, else its `records` when that is one,
// or the answer itself when it is a list; any other shape refuses nothing.
// An element is refused when its tipsMap holds a non-empty text; its
// message is those texts joined by "; " (in the tipsMap's order), prefixed
// "【Row N】" when it carries a row number N (rowNum truncated; NaN, an
// infinity or a value beyond 64 bits count as none). The item index is the
// row number, else the position among the refused rows; the path the first
// non-empty of fastq1, fastq2, file_path, filePath.
std::vector<UploadFailedItem> ParseFastqValidationFailedItems(const jsonv::Value& answer);

}  // namespace transfer
