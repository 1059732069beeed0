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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every repetition of a benchmark is kept; the table shows the medians of
// wall and CPU time (the CPU ratio is steadier on a loaded machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // Repetitions give their median as an aggregate, which is used in
      // place of the single runs; without repetitions the one run counts.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = r.run_name.str();
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string op = name.substr(0, slash);
      const std::string who = name.substr(slash + 1);
      if (who != "ours" && who.rfind("peer:", 0) != 0) continue;
      Times& t = times_[op][who == "ours" ? std::string() : who.substr(5)];
      if (median && !t.from_median) t = Times{{}, {}, true};
      if (!median && t.from_median) continue;
      t.real.push_back(r.GetAdjustedRealTime());
      t.cpu.push_back(r.GetAdjustedCPUTime());
      if (std::find(order_.begin(), order_.end(), op) == order_.end()) order_.push_back(op);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %-22s %12s %12s %7s %12s %12s %7s\n", "operation (medians)", "peer",
                "ours wall", "peer wall", "ratio", "ours cpu", "peer cpu", "ratio");
    for (const std::string& op : order_) {
      const auto& who = times_[op];
      const auto o = who.find(std::string());
      if (o == who.end()) continue;
      const double ow = Median(o->second.real), oc = Median(o->second.cpu);
      for (const auto& [peer, t] : who) {
        if (peer.empty()) continue;
        const double pw = Median(t.real), pc = Median(t.cpu);
        std::printf("%-40s %-22s %12.0f %12.0f %7.2f %12.0f %12.0f %7.2f\n", op.c_str(), peer.c_str(),
                    ow, pw, ow / pw, oc, pc, oc / pc);
      }
    }
  }

 private:
  struct Times {
    std::vector<double> real, cpu;
    bool from_median = false;
  };
  std::map<std::string, std::map<std::string, Times>> times_;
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
