ardour {
	["type"]    = "dsp",
	name        = "Corvane test program change",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; sends a MIDI program change when asked through shared memory: [1] program + 1 (0: nothing to send)]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2, midi_out = 1 } }
end

function dsp_init (r)
	self:shmem ():allocate (1)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	if shm[1] > 0 then
		midiout[1] = { ["time"] = 1, ["data"] = { 0xc0, math.floor (shm[1]) - 1 } }
		shm[1] = 0
	end
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
