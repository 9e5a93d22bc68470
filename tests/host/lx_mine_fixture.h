// The settings and work folder that every test of the pearl driver starts from:
// a fresh folder for pp_header.bin and pp_proof.b64, 1024 x 1024 matrices, no
// --max-nonce, no mock run and the fee off. Derived fixtures install their
// scripted backend calls. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/lx_fee.h"
#include "host/lx_mine.h"
#include "host/lx_state.h"

class MineJobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lx_mine_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    lx_copy_setting(g_workdir, kWorkdirCap, dir_.c_str());
    g_m_active = 1024;
    g_n_active = 1024;
    reset_settings();
    lx_fee_init("user", 0, kFeeAlgoPearl);
  }
  void TearDown() override {
    lx_mine_free_host_buffers();
    lx_mine_set_backend_calls(nullptr, nullptr, nullptr);
    reset_settings();
    lx_copy_setting(g_workdir, kWorkdirCap, ".");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static void reset_settings() {
    g_max_nonce = 0;
    g_mock = 0;
    g_dry_run = 0;
    g_plain_verify = 0;
    g_cpu_matrix_gen = 0;
  }
  // Mines the fixture's job "J" offline against target_.
  int mine(int* req_id = nullptr) { return lx_mine_job(header_, 76, "J", "", target_, 3, LxPoolConn{}, req_id); }

  uint8_t header_[76] = {0};
  uint32_t target_[8] = {0, 0, 0, 0, 0, 0, 0, 0x0000FFFF};
  std::string dir_;
};
