// The audio thread's end of the sound: frames of samples queued in order,
// played without gaps while any are queued (silence when none are), and a
// count of the samples played sent back for the game's pacing, with the
// times the queue ran dry while the game was sending (each one a gap).
class TavrixSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.played = 0;
    this.quanta = 0;
    this.sending = false;  // blocks came since the last clear
    this.gaps = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'clear') {
        // Counted as played, so that the count goes on matching what was sent.
        for (const block of this.blocks) this.played += block.length;
        this.played -= this.offset;
        this.blocks = [];
        this.offset = 0;
        this.sending = false;
      } else {
        this.blocks.push(event.data);
        this.sending = true;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const n = Math.min(out.length - filled, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), filled);
      filled += n;
      this.offset += n;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, filled);
    this.played += filled;
    if (filled < out.length && this.sending) {
      this.gaps++;
      this.sending = false;  // one gap until the next block
    }
    // About every 12 ms: enough for the pacing, few messages.
    if (++this.quanta % 4 === 0) this.port.postMessage({ played: this.played, at: currentFrame + out.length, gaps: this.gaps });
    return true;
  }
}

registerProcessor('tavrix-sound', TavrixSound);
