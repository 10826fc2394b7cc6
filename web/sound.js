// Sound through an audio worklet at the machines' own 44100 Hz. The game is
// paced by it: queuedSamples() says how much is waiting to be heard, and the
// loop runs a frame whenever that falls below the target.

export const kSampleRate = 44100;

export class Sound {
  constructor() {
    this.context = null;
    this.node = null;
    this.sent = 0;
    this.played = 0;
    this.playedAt = 0;  // the audio frame of that count
    this.failed = false;
    this.gaps = 0;  // times the worklet ran dry while the game was sending
  }

  get running() { return this.node !== null && this.context.state === 'running'; }

  // Called from a click or touch, as browsers ask; later calls resume.
  async start() {
    if (this.failed) return false;
    if (this.context) {
      if (this.context.state !== 'running') await this.context.resume();
      return this.running;
    }
    try {
      this.context = new AudioContext({ sampleRate: kSampleRate, latencyHint: 'interactive' });
      await this.context.audioWorklet.addModule('sound_worklet.js');
      this.node = new AudioWorkletNode(this.context, 'tavrix-sound', { numberOfInputs: 0, outputChannelCount: [1] });
      this.node.port.onmessage = (event) => {
        this.played = event.data.played;
        this.playedAt = event.data.at;
        this.gaps = event.data.gaps;
      };
      this.node.connect(this.context.destination);
      if (this.context.state !== 'running') await this.context.resume();
    } catch (error) {
      console.warn('tavrix: no sound:', error);
      this.failed = true;
      this.node = null;
      return false;
    }
    return this.running;
  }

  // Samples queued ahead of the player, from the worklet's last count and
  // the time the audio clock has moved on since.
  queuedSamples() {
    if (!this.running) return 0;
    const since = Math.max(0, this.context.currentTime * this.context.sampleRate - this.playedAt);
    return Math.max(0, this.sent - this.played - since);
  }

  // A frame's samples (a Float32Array the caller gives up).
  queue(samples) {
    this.sent += samples.length;  // counted first: the transfer leaves it empty
    this.node.port.postMessage(samples, [samples.buffer]);
  }

  // What is queued goes unheard: after a pause, a state load or a reset.
  clear() {
    if (!this.node) return;
    this.node.port.postMessage('clear');
    this.played = this.sent;
    this.playedAt = this.context.currentTime * this.context.sampleRate;
  }

  // The time from a sample queued now to its being heard, in seconds.
  latency() {
    if (!this.running) return 0;
    return this.queuedSamples() / kSampleRate + (this.context.baseLatency || 0) + (this.context.outputLatency || 0);
  }
}
