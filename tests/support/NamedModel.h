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
            return m_codeName;
        }
        return Model::GetCPUInfo(item);
    }

private:
    std::wstring m_codeName;
};

} // namespace testing_support
