// Runs the benchmarks and prints, per operation, our time, each peer's
// time and the ratio ours/peer.
//
// Name benchmarks "Operation/size/ours" and "Operation/size/peer:NAME".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string op = name.substr(0, slash);
      const std::string who = name.substr(slash + 1);
      const double ns = r.GetAdjustedRealTime();
      if (who == "ours") {
        ours_[op] = ns;
      } else if (who.rfind("peer:", 0) == 0) {
        peers_[op].push_back({who.substr(5), ns});
      }
      if (std::find(order_.begin(), order_.end(), op) == order_.end()) order_.push_back(op);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %-22s %14s %14s %8s\n", "operation", "peer", "ours", "peer", "ratio");
    for (const std::string& op : order_) {
      auto o = ours_.find(op);
      auto p = peers_.find(op);
      if (o == ours_.end() || p == peers_.end()) continue;
      for (const auto& [peer, ns] : p->second) {
        std::printf("%-40s %-22s %14.0f %14.0f %8.2f\n", op.c_str(), peer.c_str(), o->second, ns,
                    o->second / ns);
      }
    }
  }

 private:
  std::map<std::string, double> ours_;
  std::map<std::string, std::vector<std::pair<std::string, double>>> peers_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
