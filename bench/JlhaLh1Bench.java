// Usage: java -cp /usr/share/java/jlha.jar bench/JlhaLh1Bench.java DIRECTORY [REPEATS]
// The reference figures for lzhuf_bench's encoder levels: jlha's -lh1- encoder on every
// file below DIRECTORY (one stream per file, in one JVM), total compressed bytes and the
// best processor time of the repeats after one warm-up pass.
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class JlhaLh1Bench {
  public static void main(String[] args) throws IOException {
    List<byte[]> files = new ArrayList<>();
    try (Stream<Path> walk = Files.walk(Paths.get(args[0]))) {
      for (Path path : (Iterable<Path>) walk.sorted()::iterator) {
        if (Files.isRegularFile(path, LinkOption.NOFOLLOW_LINKS)) files.add(Files.readAllBytes(path));
      }
    }
    int repeats = args.length > 1 ? Integer.parseInt(args[1]) : 3;
    ThreadMXBean bean = ManagementFactory.getThreadMXBean();
    long input = 0, output = 0;
    double best = Double.MAX_VALUE;
    for (int r = 0; r <= repeats; ++r) {
      long start = bean.getCurrentThreadCpuTime();
      input = 0;
      output = 0;
      for (byte[] data : files) {
        ByteArrayOutputStream sink = new ByteArrayOutputStream();
        OutputStream encoder = CompressMethod.connectEncoder(sink, "-lh1-", LhaProperty.getProperties());
        encoder.write(data);
        encoder.close();
        input += data.length;
        output += sink.size();
      }
      double seconds = (bean.getCurrentThreadCpuTime() - start) / 1e9;
      if (r > 0) best = Math.min(best, seconds);  // the first pass warms the JIT up
    }
    System.out.printf("jlha-lh1 files %d bytes %d compressed %d cpu_seconds %.3f%n", files.size(), input, output, best);
  }
}
