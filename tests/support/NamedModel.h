// NamedModel: an Intel model whose code-name text (GetCPUInfo item 2) a test
// chooses, so that the operations which pick their path by code name can be
// driven down each path. Every other item and operation is the model's own.
#pragma once

#include <string>
#include <utility>

#include "cpu/CPU.h"

namespace testing_support {

template <class Model> class NamedModel : public Model {
public:
    NamedModel(const HwAccessTable* table, std::wstring codeName)
        : Model(table), m_codeName(std::move(codeName)) {}

    std::wstring GetCPUInfo(int item) override {
        if (item == CPUInfoItem::CodeName) {
            ++m_codeNameRequests;
            return m_codeName;
        }
        return Model::GetCPUInfo(item);
    }

    std::wstring m_codeName;
    int m_codeNameRequests = 0;
};

} // namespace testing_support
